/*
 * Keeps the page's values in memory and mirrors them to a checksummed text file with one older
 * generation beside it. At start, open reads both files, chooseGeneration picks the newest that
 * passes its check, and damaged ones are renamed out of the way. Each write then validates the
 * changes, applies them to the map and replaces the whole file with the text of every value. The
 * map is therefore ahead of the disk whenever a write fails, and open has to run before the first
 * write, or stored values would be missing from it.
 */
#include "core/durable_store.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "core/strict_json.h"

namespace bonko {
namespace {

constexpr std::string_view kFormatWord = "bonko-store 1";

std::string currentName() { return std::string(kStoreFileName); }
std::string previousName() { return currentName() + std::string(kStorePreviousSuffix); }

// Each entry is the result of shifting one byte value through the reflected CRC-32 polynomial
// eight times, which lets crc32 take a whole byte per step.
std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// "bonko-store 1 <8 hex digits> <decimal length>" and nothing else.
struct Header {
  std::uint32_t crc = 0;
  std::size_t length = 0;
};

// Accepts only the exact shape storeFileText writes, for example "bonko-store 1 0a1b2c3d 57": the
// space after the checksum must sit at index 8, and upper-case hex, signs or trailing text are
// refused.
std::optional<Header> readHeader(std::string_view line) {
  if (!line.starts_with(kFormatWord) || line.size() < kFormatWord.size() + 1 ||
      line[kFormatWord.size()] != ' ') {
    return std::nullopt;
  }
  line.remove_prefix(kFormatWord.size() + 1);
  const auto space = line.find(' ');
  if (space != 8) return std::nullopt;
  Header header;
  const std::string_view crc = line.substr(0, 8);
  const std::string_view length = line.substr(9);
  for (char c : crc) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  // Ten digits at most; a length that does not fit the body is caught later by the comparison in
  // readStoreFileText.
  if (length.empty() || length.size() > 10) return std::nullopt;
  for (char c : length) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::from_chars(crc.data(), crc.data() + crc.size(), header.crc, 16);
  std::from_chars(length.data(), length.data() + length.size(), header.length);
  return header;
}

std::string describe(const StoreFileRead& read) {
  return read.kind == StoreFileRead::Kind::Unreadable ? read.error : std::string("no file");
}

}  // namespace

bool isStoreKey(std::string_view key) {
  constexpr std::string_view kPrefix = "bonko_";
  if (!key.starts_with(kPrefix) || key.size() == kPrefix.size() || key.size() > kStoreKeyMaxBytes) {
    return false;
  }
  for (char c : key.substr(kPrefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::optional<std::string> storeChangesError(const StoreValues& values,
                                             const StoreChanges& changes) {
  // Counts the keys as they would be after the whole batch, so with 256 stored, removing one and
  // adding another still passes. Removing an unknown key changes nothing.
  std::size_t keys = values.size();
  for (const auto& [key, text] : changes) {
    if (!isStoreKey(key)) return "`" + key + "` is not a key the page keeps";
    if (text && text->size() > kStoreValueMaxBytes) return "the text of `" + key + "` is too long";
    const bool known = values.contains(key);
    if (text && !known) ++keys;
    if (!text && known) --keys;
  }
  if (keys > kStoreMaxKeys) return std::string("too many keys to keep");
  return std::nullopt;
}

void applyStoreChanges(StoreValues& values, const StoreChanges& changes) {
  for (const auto& [key, text] : changes) {
    if (text) {
      values[key] = *text;
    } else {
      values.erase(key);
    }
  }
}

// The register starts with all bits set and is inverted at the end, so empty input gives 0. The
// table is built once, on the first call.
std::uint32_t crc32(std::string_view bytes) {
  static const auto table = crcTable();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string storeFileText(const StoreValues& values) {
  // Invalid UTF-8 is replaced rather than making dump throw. The closing newline belongs to the
  // body, so an empty map gives "{}\n" with length 3, and both length and checksum cover it.
  const std::string body =
      nlohmann::json(values).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Eight hex digits and the terminating zero.
  std::array<char, 9> crc{};
  std::snprintf(crc.data(), crc.size(), "%08x", static_cast<unsigned>(crc32(body)));
  return std::string(kFormatWord) + " " + crc.data() + " " + std::to_string(body.size()) + "\n" +
         body;
}

std::optional<StoreValues> readStoreFileText(std::string_view text) {
  const auto newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const auto header = readHeader(text.substr(0, newline));
  const std::string_view body = text.substr(newline + 1);
  // Length and checksum are compared before parsing, so a truncated body never reaches the JSON
  // parser.
  if (!header || header->length != body.size() || header->crc != crc32(body)) return std::nullopt;

  auto parsed = parseStrictJson(body);
  auto* json = std::get_if<StrictJson>(&parsed);
  // A matching checksum only shows that the bytes are intact; the content must still be one object
  // without duplicate keys, holding only valid keys and string values. One bad entry rejects the
  // whole file.
  if (!json || !json->duplicates.empty() || !json->value.is_object()) return std::nullopt;
  StoreValues values;
  for (const auto& [key, value] : json->value.items()) {
    if (!isStoreKey(key) || !value.is_string()) return std::nullopt;
    values.emplace(key, value.get<std::string>());
  }
  if (values.size() > kStoreMaxKeys) return std::nullopt;
  return values;
}

std::string damagedName(std::string_view name,
                        const std::function<bool(const std::string&)>& isTaken) {
  const std::string base = std::string(name) + ".damaged";
  if (!isTaken(base)) return base;
  // Numbering starts at 2 because the bare name counts as the first: with "store.json.damaged"
  // taken, the next tried is "store.json.damaged-2".
  for (int n = 2;; ++n) {
    std::string candidate = base + "-" + std::to_string(n);
    if (!isTaken(candidate)) return candidate;
  }
}

// A good current file ends the choice at once, so the previous one is then not even checked. A
// missing file sets no flag, which keeps a first start distinct from damage.
GenerationChoice chooseGeneration(const StoreFileRead& current, const StoreFileRead& previous) {
  using Kind = StoreFileRead::Kind;
  GenerationChoice choice;
  if (current.kind == Kind::Read) {
    choice.values = readStoreFileText(current.bytes);
    if (choice.values) return choice;
    choice.currentDamaged = true;
  }
  choice.currentUnreadable = current.kind == Kind::Unreadable;
  if (previous.kind == Kind::Read) {
    choice.values = readStoreFileText(previous.bytes);
    choice.fromPrevious = choice.values.has_value();
    choice.previousDamaged = !choice.values;
  }
  return choice;
}

DurableStore::DurableStore(StoreFiles& files, Log log) : files_(files), log_(std::move(log)) {}

void DurableStore::open() {
  const StoreFileRead current = files_.read(currentName(), kStoreFileMaxBytes);
  const StoreFileRead previous = files_.read(previousName(), kStoreFileMaxBytes);
  const GenerationChoice choice = chooseGeneration(current, previous);

  // Moved before the unreadable case returns, so a damaged previous file is set aside even then.
  if (choice.currentDamaged) moveAside(currentName());
  if (choice.previousDamaged) moveAside(previousName());
  // Returns without taking values from the previous generation, even a good one: found_ stays
  // false and the map empty. Setting failing_ here, next to its own log line, keeps later failed
  // writes from logging the same trouble again.
  if (choice.currentUnreadable) {
    readError_ = "cannot read " + currentName() + ": " + current.error;
    failing_ = true;
    log_("Cannot read " + currentName() + ": " + current.error +
         "; it is not written over in this run");
    return;
  }
  if (choice.values) {
    values_ = *choice.values;
    found_ = true;
    if (choice.fromPrevious) {
      log_(
          "Starting from the previous generation " + previousName() + " (" +
          (choice.currentDamaged ? std::string("the current one was damaged") : describe(current)) +
          ")");
    }
  } else if (choice.currentDamaged || choice.previousDamaged) {
    log_("No good generation of " + currentName() + " is left: starting from the page's copy");
  }
}

void DurableStore::moveAside(const std::string& name) {
  const std::string aside =
      damagedName(name, [this](const std::string& candidate) { return files_.exists(candidate); });
  if (auto error = files_.moveAside(name, aside)) {
    // Left where it is, so that nothing it holds is lost; it is not read again
    // this run, and the next write replaces it only after keeping it as `.1`.
    log_(name + " is damaged and could not be moved aside: " + *error);
    return;
  }
  log_(name + " is damaged: kept as " + aside);
}

// A refused batch returns before anything changes, failing_ included. Otherwise memory is updated
// first, so after a failed replace the next successful write carries these changes too.
std::optional<std::string> DurableStore::write(const StoreChanges& changes) {
  if (auto refused = storeChangesError(values_, changes)) return refused;
  applyStoreChanges(values_, changes);
  // With a read error kept from open, replace is not called at all.
  auto error = readError_ ? readError_
                          : files_.replace(currentName(), storeFileText(values_), previousName());
  setFailing(error);
  return error;
}

// Logs only when the state flips, so a run of failed writes gives one line and the first success
// after it another.
void DurableStore::setFailing(const std::optional<std::string>& error) {
  if (error && !failing_) {
    log_("Cannot write " + currentName() + ": " + *error +
         "; the values are kept in memory and written with the next change");
  } else if (!error && failing_) {
    log_(currentName() + " is written again");
  }
  failing_ = error.has_value();
}

}  // namespace bonko
