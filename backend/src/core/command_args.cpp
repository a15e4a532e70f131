#include "core/command_args.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/interface_size.h"

namespace bonko {
namespace {

using nlohmann::json;

std::string describe(const json& value) { return value.type_name(); }

// A double beyond a float's range has no float value: converting it is undefined,
// so it goes to the infinity of its sign, which is what the hardware would give.
float narrowToFloat(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < std::numeric_limits<float>::lowest()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The system calls that open a file stop at the first NUL: a name with one inside
// would open a different file from the one named.
bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// JSON numbers are doubles: beyond 2^53 they no longer count one by one.
std::optional<std::uint64_t> wholeNumber(double raw) {
  if (raw < 0 || raw != std::floor(raw) || raw > 9007199254740991.0) return std::nullopt;
  return static_cast<std::uint64_t>(raw);
}

class ArgReader {
 public:
  ArgReader(std::string_view command, const StrictJson& args) : command_(command), args_(args) {}

  ArgsError error(std::string_view arg, const std::string& reason) const {
    return {"invalid args `" + std::string(arg) + "` for command `" + std::string(command_) +
            "`: " + reason};
  }

  // The value under `key`, nullptr when absent, or an error when the key (or an
  // object below it) repeats a key.
  std::variant<const json*, ArgsError> find(std::string_view key) const {
    const std::string name(key);
    if (auto dup = args_.duplicates.find(name); dup != args_.duplicates.end()) {
      return error(key, "duplicate field `" + dup->second + "`");
    }
    auto it = args_.value.find(name);
    return it == args_.value.end() ? nullptr : &*it;
  }

  template <class T>
  std::variant<T, ArgsError> require(std::string_view key, bool (json::*isKind)() const,
                                     const char* expected) const {
    auto found = find(key);
    if (auto* err = std::get_if<ArgsError>(&found)) return *err;
    const json* value = std::get<const json*>(found);
    if (!value) return error(key, "missing required key `" + std::string(key) + "`");
    if (!(value->*isKind)()) {
      return error(key, std::string("expected ") + expected + ", found " + describe(*value));
    }
    return value->get<T>();
  }

  std::variant<bool, ArgsError> requireBool(std::string_view key) const {
    return require<bool>(key, &json::is_boolean, "a boolean");
  }
  std::variant<std::string, ArgsError> requireString(std::string_view key) const {
    return require<std::string>(key, &json::is_string, "a string");
  }
  std::variant<double, ArgsError> requireNumber(std::string_view key) const {
    return require<double>(key, &json::is_number, "a number");
  }
  // An absent key leaves `fallback`; a present one must be a boolean.
  std::variant<bool, ArgsError> optionalBool(std::string_view key, bool fallback) const {
    auto found = find(key);
    if (auto* err = std::get_if<ArgsError>(&found)) return *err;
    if (!std::get<const json*>(found)) return fallback;
    return requireBool(key);
  }

 private:
  std::string_view command_;
  const StrictJson& args_;
};

std::variant<SoundInfo, std::string> decodeSoundInfo(const json& entry) {
  if (!entry.is_object()) return "expected an object, found " + describe(entry);
  SoundInfo info;
  for (auto [field, target] :
       {std::pair{"id", &info.id}, std::pair{"name", &info.name}, std::pair{"file", &info.file}}) {
    auto it = entry.find(field);
    if (it == entry.end()) return std::string("missing field `") + field + "`";
    if (!it->is_string()) {
      return std::string("field `") + field + "`: expected a string, found " + describe(*it);
    }
    *target = it->get<std::string>();
  }
  if (hasNul(info.file))
    return std::string("field `file`: a file name cannot hold a NUL character");
  return info;
}

// Extensions end up inside a name filter such as "Audio (*.mp3 *.wav)", where a
// blank, a bracket or a wildcard would change which files the filter admits.
bool isPlainExtension(const std::string& extension) {
  if (extension.empty()) return false;
  for (char c : extension) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// A whole number from 0 to below `end`, however the page wrote it (540 or 540.0).
std::optional<int> countBelow(const json& value, int end) {
  const auto whole = value.is_number() ? wholeNumber(value.get<double>()) : std::nullopt;
  if (!whole || *whole >= static_cast<std::uint64_t>(end)) return std::nullopt;
  return static_cast<int>(*whole);
}

// `{"days": [0..6, 0 Sunday], "fromMinute": 0..1439, "toMinute": 0..1439}`.
std::variant<WorkingHours, std::string> decodeWorkingHours(const json& hours) {
  if (!hours.is_object()) return "expected an object or null, found " + describe(hours);
  WorkingHours decoded;
  const auto days = hours.find("days");
  if (days == hours.end() || !days->is_array()) return std::string("`days` must be an array");
  for (const json& day : *days) {
    const auto weekday = countBelow(day, 7);
    if (!weekday) return "`days` holds " + day.dump() + ", not a weekday from 0 to 6";
    decoded.days[static_cast<std::size_t>(*weekday)] = true;
  }
  for (auto [key, minute] :
       {std::pair{"fromMinute", &decoded.fromMinute}, std::pair{"toMinute", &decoded.toMinute}}) {
    const auto found = hours.find(key);
    const auto value = found == hours.end() ? std::nullopt : countBelow(*found, kMinutesPerDay);
    if (!value) return std::string("`") + key + "` must be a minute of the day from 0 to 1439";
    *minute = *value;
  }
  return decoded;
}

std::variant<FileFilter, std::string> decodeFileFilter(const json& entry) {
  if (!entry.is_object()) return "expected an object, found " + describe(entry);
  FileFilter filter;
  auto name = entry.find("name");
  if (name == entry.end()) return std::string("missing field `name`");
  if (!name->is_string()) return "field `name`: expected a string, found " + describe(*name);
  filter.name = name->get<std::string>();
  auto extensions = entry.find("extensions");
  if (extensions == entry.end()) return std::string("missing field `extensions`");
  if (!extensions->is_array()) {
    return "field `extensions`: expected an array, found " + describe(*extensions);
  }
  for (const json& extension : *extensions) {
    if (!extension.is_string()) {
      return "field `extensions`: expected strings, found " + describe(extension);
    }
    auto text = extension.get<std::string>();
    if (!isPlainExtension(text)) {
      return "extension `" + text + "`: expected letters and digits only";
    }
    filter.extensions.push_back(std::move(text));
  }
  return filter;
}

// The dialog chooses one existing file; a request for several files or for a
// folder would get an answer the caller does not expect, so it is refused.
std::variant<OpenDialogArgs, std::string> decodeDialogOptions(const json& options) {
  if (!options.is_object()) return "expected an object, found " + describe(options);
  OpenDialogArgs decoded;
  for (const char* flag : {"multiple", "directory"}) {
    auto it = options.find(flag);
    if (it == options.end() || it->is_null()) continue;
    if (!it->is_boolean()) {
      return std::string("field `") + flag + "`: expected a boolean, found " + describe(*it);
    }
    if (it->get<bool>()) {
      return std::string("field `") + flag + "`: only a single file can be chosen";
    }
  }
  if (auto title = options.find("title"); title != options.end() && !title->is_null()) {
    if (!title->is_string()) return "field `title`: expected a string, found " + describe(*title);
    decoded.title = title->get<std::string>();
  }
  if (auto filters = options.find("filters"); filters != options.end() && !filters->is_null()) {
    if (!filters->is_array()) {
      return "field `filters`: expected an array, found " + describe(*filters);
    }
    for (std::size_t i = 0; i < filters->size(); ++i) {
      auto filter = decodeFileFilter((*filters)[i]);
      if (auto* reason = std::get_if<std::string>(&filter)) {
        return "field `filters`: entry " + std::to_string(i) + ": " + *reason;
      }
      decoded.filters.push_back(std::move(std::get<FileFilter>(filter)));
    }
  }
  return decoded;
}

}  // namespace

std::optional<ArgsError> requireArgsObject(std::string_view command, const StrictJson& args) {
  if (args.value.is_object()) return std::nullopt;
  return ArgsError{"invalid args for command `" + std::string(command) +
                   "`: expected a JSON object, found " + describe(args.value)};
}

Decoded<PlaySoundArgs> decodePlaySoundArgs(const StrictJson& args) {
  if (auto err = requireArgsObject("play_sound", args)) return *err;
  ArgReader reader("play_sound", args);
  PlaySoundArgs decoded;
  auto found = reader.find("name");
  if (auto* err = std::get_if<ArgsError>(&found)) return *err;
  const json* name = std::get<const json*>(found);
  if (name && !name->is_null()) {
    if (!name->is_string()) {
      return reader.error("name", "expected a string or null, found " + describe(*name));
    }
    auto text = name->get<std::string>();
    if (hasNul(text)) return reader.error("name", "a file name cannot hold a NUL character");
    decoded.name = std::move(text);
  }
  auto nag = reader.optionalBool("nag", false);
  if (auto* err = std::get_if<ArgsError>(&nag)) return *err;
  decoded.nag = std::get<bool>(nag);
  return decoded;
}

Decoded<FeatureConfig> decodeFeatureConfigArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "set_feature_config";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  FeatureConfig config;

  auto mic = reader.requireBool("micEnabled");
  if (auto* err = std::get_if<ArgsError>(&mic)) return *err;
  config.micEnabled = std::get<bool>(mic);

  auto sensitivity = reader.requireNumber("micSensitivity");
  if (auto* err = std::get_if<ArgsError>(&sensitivity)) return *err;
  config.micSensitivity = narrowToFloat(std::get<double>(sensitivity));

  auto usb = reader.requireBool("usbEnabled");
  if (auto* err = std::get_if<ArgsError>(&usb)) return *err;
  config.usbEnabled = std::get<bool>(usb);

  auto found = reader.find("sounds");
  if (auto* err = std::get_if<ArgsError>(&found)) return *err;
  const json* sounds = std::get<const json*>(found);
  if (!sounds) return reader.error("sounds", "missing required key `sounds`");
  if (!sounds->is_array()) {
    return reader.error("sounds", "expected an array, found " + describe(*sounds));
  }
  config.sounds.reserve(sounds->size());
  for (std::size_t i = 0; i < sounds->size(); ++i) {
    auto entry = decodeSoundInfo((*sounds)[i]);
    if (auto* reason = std::get_if<std::string>(&entry)) {
      return reader.error("sounds", "entry " + std::to_string(i) + ": " + *reason);
    }
    config.sounds.push_back(std::move(std::get<SoundInfo>(entry)));
  }

  auto calls = reader.optionalBool("quietDuringCalls", true);
  if (auto* err = std::get_if<ArgsError>(&calls)) return *err;
  config.quietDuringCalls = std::get<bool>(calls);

  auto presentations = reader.optionalBool("quietDuringPresentations", true);
  if (auto* err = std::get_if<ArgsError>(&presentations)) return *err;
  config.quietDuringPresentations = std::get<bool>(presentations);

  auto media = reader.optionalBool("quietWhileMediaPlays", false);
  if (auto* err = std::get_if<ArgsError>(&media)) return *err;
  config.quietWhileMediaPlays = std::get<bool>(media);

  auto visual = reader.optionalBool("visualAlert", false);
  if (auto* err = std::get_if<ArgsError>(&visual)) return *err;
  config.visualAlert = std::get<bool>(visual);

  auto even = reader.optionalBool("evenLoudness", true);
  if (auto* err = std::get_if<ArgsError>(&even)) return *err;
  config.evenLoudness = std::get<bool>(even);

  auto doNotDisturb = reader.optionalBool("quietInDoNotDisturb", true);
  if (auto* err = std::get_if<ArgsError>(&doNotDisturb)) return *err;
  config.quietInDoNotDisturb = std::get<bool>(doNotDisturb);

  auto hoursFound = reader.find("workingHours");
  if (auto* err = std::get_if<ArgsError>(&hoursFound)) return *err;
  const json* hours = std::get<const json*>(hoursFound);
  if (hours && !hours->is_null()) {
    auto decoded = decodeWorkingHours(*hours);
    if (auto* reason = std::get_if<std::string>(&decoded)) {
      return reader.error("workingHours", *reason);
    }
    config.workingHours = std::get<WorkingHours>(decoded);
  }
  return config;
}

Decoded<ListenArgs> decodeListenArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "plugin:event|listen";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  auto event = ArgReader(kCommand, args).requireString("event");
  if (auto* err = std::get_if<ArgsError>(&event)) return *err;
  return ListenArgs{std::get<std::string>(event)};
}

Decoded<UnlistenArgs> decodeUnlistenArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "plugin:event|unlisten";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  auto event = reader.requireString("event");
  if (auto* err = std::get_if<ArgsError>(&event)) return *err;
  auto id = reader.requireNumber("id");
  if (auto* err = std::get_if<ArgsError>(&id)) return *err;
  auto whole = wholeNumber(std::get<double>(id));
  if (!whole) return reader.error("id", "expected a non-negative whole number");
  return UnlistenArgs{std::get<std::string>(event), *whole};
}

Decoded<OpenDialogArgs> decodeOpenDialogArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "plugin:dialog|open";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  auto found = reader.find("options");
  if (auto* err = std::get_if<ArgsError>(&found)) return *err;
  const json* options = std::get<const json*>(found);
  if (!options || options->is_null()) return OpenDialogArgs{};
  auto decoded = decodeDialogOptions(*options);
  if (auto* reason = std::get_if<std::string>(&decoded)) return reader.error("options", *reason);
  return std::get<OpenDialogArgs>(std::move(decoded));
}

Decoded<PageStatus> decodePageStatusArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "report_status";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  PageStatus status;

  auto paused = reader.requireBool("isPaused");
  if (auto* err = std::get_if<ArgsError>(&paused)) return *err;
  status.isPaused = std::get<bool>(paused);

  auto found = reader.find("pausedUntil");
  if (auto* err = std::get_if<ArgsError>(&found)) return *err;
  if (const json* until = std::get<const json*>(found); until && !until->is_null()) {
    auto ms = until->is_number() ? wholeNumber(until->get<double>()) : std::nullopt;
    if (!ms) return reader.error("pausedUntil", "expected milliseconds since the epoch, or null");
    status.pausedUntilMs = static_cast<std::int64_t>(*ms);
  }

  auto nags = reader.requireNumber("nagsToday");
  if (auto* err = std::get_if<ArgsError>(&nags)) return *err;
  auto count = wholeNumber(std::get<double>(nags));
  if (!count) return reader.error("nagsToday", "expected a non-negative whole number");
  status.nagsToday = *count;
  return status;
}

Decoded<InterfaceSizeArgs> decodeInterfaceSizeArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "set_interface_size";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  auto percent = reader.requireNumber("percent");
  if (auto* err = std::get_if<ArgsError>(&percent)) return *err;
  const double raw = std::get<double>(percent);
  auto whole = wholeNumber(raw);
  if (!whole || *whole > 1000 || !isInterfaceSize(static_cast<int>(*whole))) {
    std::string offered;
    for (int size : kInterfaceSizes)
      offered += (offered.empty() ? "" : ", ") + std::to_string(size);
    return reader.error("percent", "expected one of " + offered);
  }
  return InterfaceSizeArgs{static_cast<int>(*whole)};
}

Decoded<OutputSettings> decodeSoundOutputArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "set_sound_output";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  auto volume = reader.requireNumber("volume");
  if (auto* err = std::get_if<ArgsError>(&volume)) return *err;
  auto whole = wholeNumber(std::get<double>(volume));
  if (!whole || *whole > kFullVolumePercent) {
    return reader.error("volume", "expected a whole number from 0 to 100");
  }
  auto output = reader.requireString("output");
  if (auto* err = std::get_if<ArgsError>(&output)) return *err;
  if (hasNul(std::get<std::string>(output))) {
    return reader.error("output", "a device id cannot hold a NUL character");
  }
  return OutputSettings{static_cast<int>(*whole), std::get<std::string>(std::move(output))};
}

Decoded<StoreChanges> decodeStoreValuesArgs(const StrictJson& args) {
  constexpr std::string_view kCommand = "store_values";
  if (auto err = requireArgsObject(kCommand, args)) return *err;
  ArgReader reader(kCommand, args);
  auto found = reader.find("values");
  if (auto* err = std::get_if<ArgsError>(&found)) return *err;
  const json* values = std::get<const json*>(found);
  if (!values) return reader.error("values", "missing required key `values`");
  if (!values->is_object()) {
    return reader.error("values", "expected an object, found " + describe(*values));
  }
  if (values->size() > kStoreMaxKeys) return reader.error("values", "too many keys");
  StoreChanges changes;
  for (const auto& [key, text] : values->items()) {
    if (!isStoreKey(key)) return reader.error("values", "`" + key + "` is not a `bonko_` key");
    if (text.is_null()) {
      changes.emplace(key, std::nullopt);
    } else if (text.is_string()) {
      auto value = text.get<std::string>();
      if (value.size() > kStoreValueMaxBytes) {
        return reader.error("values", "the text of `" + key + "` is too long");
      }
      changes.emplace(key, std::move(value));
    } else {
      return reader.error("values",
                          "`" + key + "`: expected a string or null, found " + describe(text));
    }
  }
  return changes;
}

}  // namespace bonko
