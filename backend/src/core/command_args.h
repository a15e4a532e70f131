#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/durable_store.h"
#include "core/feature_state.h"
#include "core/remote_command.h"
#include "core/sound_output.h"
#include "core/strict_json.h"

namespace bonko {

// Decoding of each operation's JSON arguments. Every decoder checks all it needs
// before anything runs, so a rejected call has no effect; the error names the
// first offending argument (in the operation's argument order) and the operation.

struct ArgsError {
  std::string message;
};

template <class T>
using Decoded = std::variant<T, ArgsError>;

struct PlaySoundArgs {
  std::optional<std::string> name;
  // The page's nag loop plays it: the visual alert follows a nag, not a preview.
  bool nag = false;
};

struct ListenArgs {
  std::string event;
};

struct UnlistenArgs {
  std::string event;
  std::uint64_t id = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// What the page may ask of the open-file dialog: one existing file.
struct OpenDialogArgs {
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
};

// One of `kInterfaceSizes`.
struct InterfaceSizeArgs {
  int percent = 0;
};

// For operations that take no arguments: the arguments must still be an object.
std::optional<ArgsError> requireArgsObject(std::string_view command, const StrictJson& args);

Decoded<PlaySoundArgs> decodePlaySoundArgs(const StrictJson& args);
Decoded<FeatureConfig> decodeFeatureConfigArgs(const StrictJson& args);
Decoded<ListenArgs> decodeListenArgs(const StrictJson& args);
Decoded<UnlistenArgs> decodeUnlistenArgs(const StrictJson& args);
Decoded<OpenDialogArgs> decodeOpenDialogArgs(const StrictJson& args);
Decoded<PageStatus> decodePageStatusArgs(const StrictJson& args);
Decoded<InterfaceSizeArgs> decodeInterfaceSizeArgs(const StrictJson& args);
// `volume`: a whole percent, 0 to 100; `output`: a device's id, or "" for the
// system's default. The id is not checked against the devices present: a device
// chosen before may be away for now.
Decoded<OutputSettings> decodeSoundOutputArgs(const StrictJson& args);
// `values`: each `bonko_` key to its new text, or null when removed. Only the
// keys' shape and the texts' sizes are checked here; the store checks the rest.
Decoded<StoreChanges> decodeStoreValuesArgs(const StrictJson& args);

}  // namespace bonko
