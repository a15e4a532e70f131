#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/store_files.h"

namespace bonko {

// Everything the page keeps across restarts, by its `bonko_` key, as text.
using StoreValues = std::map<std::string, std::string>;
// A page's write: new texts, and null for a key it removed.
using StoreChanges = std::map<std::string, std::optional<std::string>>;

// Bounds on what the page may keep: a year of history and a long sound library
// fit many times over; anything larger is not the page's.
inline constexpr std::size_t kStoreKeyMaxBytes = 64;
inline constexpr std::size_t kStoreValueMaxBytes = 1u << 20;
inline constexpr std::size_t kStoreMaxKeys = 256;
inline constexpr std::size_t kStoreFileMaxBytes = 8u << 20;

inline constexpr std::string_view kStoreFileName = "store.json";
inline constexpr std::string_view kStorePreviousSuffix = ".1";

// `bonko_` and then lower-case letters, digits and underscores.
bool isStoreKey(std::string_view key);
// Why `changes` may not be applied to `values`, or nothing when they may.
std::optional<std::string> storeChangesError(const StoreValues& values,
                                             const StoreChanges& changes);
void applyStoreChanges(StoreValues& values, const StoreChanges& changes);

// The file's text: a first line with the format, the length and a CRC-32 of the
// JSON object that follows, so a torn or altered file is told from a good one.
std::string storeFileText(const StoreValues& values);
// The values, or nothing when the text is not one `storeFileText` wrote in full.
std::optional<StoreValues> readStoreFileText(std::string_view text);
std::uint32_t crc32(std::string_view bytes);

// The first of `<name>.damaged`, `<name>.damaged-2`, … that `isTaken` says is free.
std::string damagedName(std::string_view name,
                        const std::function<bool(const std::string&)>& isTaken);

// Which of the two generations to start from.
struct GenerationChoice {
  std::optional<StoreValues> values;  // nothing when neither is good
  bool fromPrevious = false;
  bool currentDamaged = false;     // read in full, failed its check: to be moved aside
  bool previousDamaged = false;    // likewise
  bool currentUnreadable = false;  // there, perhaps good, but not readable now
};
GenerationChoice chooseGeneration(const StoreFileRead& current, const StoreFileRead& previous);

// The authoritative copy of the page's values: one file, replaced whole on each
// write, with the generation before it kept beside it. A file that fails its
// check is moved aside, never written over; a write that fails keeps the values
// in memory, touches no good file, and the next write tries again. A current
// file that is there but cannot be read at start is never written over in that
// run: what it holds is not known, and the page's copy may be only defaults.
class DurableStore {
 public:
  using Log = std::function<void(const std::string& line)>;

  DurableStore(StoreFiles& files, Log log);

  // Reads the files; at most once, before anything else.
  void open();

  // Whether a good generation was found: otherwise the page's own copy is the
  // only one there is and the page hands it over.
  bool found() const { return found_; }
  const StoreValues& values() const { return values_; }
  // Why the current file could not be read at start; every write then fails.
  const std::optional<std::string>& readError() const { return readError_; }

  // Checks all of `changes` first (nothing is applied when one is refused), then
  // keeps them and writes every value. An error means they are not on disk yet.
  std::optional<std::string> write(const StoreChanges& changes);

  // Whether the last write failed, or the current file could not be read at start.
  bool isFailing() const { return failing_; }

 private:
  void moveAside(const std::string& name);
  void setFailing(const std::optional<std::string>& error);

  StoreFiles& files_;
  Log log_;
  StoreValues values_;
  bool found_ = false;
  std::optional<std::string> readError_;
  bool failing_ = false;
};

}  // namespace bonko
