// The page's calls as they reach the backend: an operation name and its argument
// text. The first line of the input is the operation, the rest the arguments.
// Handlers are the real managed states (feature settings, the playback queue and
// the sound lookup) with a file system in which every name exists, and the real
// durable store over files in memory, whose every write must read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>

#include "core/audio_state.h"
#include "core/command_dispatch.h"
#include "core/durable_store.h"
#include "core/feature_state.h"
#include "core/sound_lookup.h"

namespace {

using namespace bonko;

// Stands in for the disk under DurableStore with a map from file name to bytes. Nothing here ever
// fails, so replace and moveAside return nullopt, meaning no error.
class MemoryStoreFiles final : public StoreFiles {
 public:
  StoreFileRead read(const std::string& name, std::size_t maxBytes) override {
    auto it = files_.find(name);
    if (it == files_.end()) return {};
    // At most maxBytes come back: a stored text of 10 bytes read with a limit of 4 gives its first
    // 4, with nothing in the result to say it was cut.
    return {StoreFileRead::Kind::Read, it->second.substr(0, maxBytes), {}};
  }
  std::optional<std::string> replace(const std::string& name, const std::string& bytes,
                                     const std::string&) override {
    files_[name] = bytes;
    return std::nullopt;
  }
  // Reports success but moves nothing, so the bytes stay readable under the old name until the
  // next replace.
  std::optional<std::string> moveAside(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool exists(const std::string& name) override { return files_.contains(name); }

 private:
  std::map<std::string, std::string> files_;
};

class StateHandlers final : public CommandHandlers {
 public:
  // Delegates so that the channel pair has a name in the private constructor, where its two ends
  // can be moved into separate members.
  StateHandlers() : StateHandlers(makeChannel<PlaybackCommand>()) {}

  // The lookup itself, without the thread the program runs it on.
  void playSound(std::optional<std::string> name, ReplySink done) override {
    // Only a missing name becomes the default; an empty one is looked up as it is.
    const std::string wanted = name.value_or(std::string(kDefaultSound));
    auto found = findSound(wanted, dirs_, [](const std::filesystem::path&) { return true; });
    auto error = found ? audio_.send(PlayCommand{std::move(*found)}) : soundNotFoundError(wanted);
    // No playback thread receives here, and the handlers outlive each input, so the queue is
    // emptied by hand or sent commands would pile up.
    while (queue_.tryReceive()) {
    }
    done(error ? CommandReply::failure(*error) : CommandReply::success(nullptr));
  }
  std::optional<std::string> nagPlayed() override { return std::nullopt; }
  DesktopPreferences desktopPreferences() override { return {}; }
  std::optional<std::string> stopSound() override { return audio_.send(StopCommand{}); }
  void showMainWindow() override {}
  void setInterfaceSize(int) override {}
  IdleReading idleTime() override { return {}; }
  void setFeatureConfig(FeatureConfig config) override {
    // The picker is run right after each update, on the new config; for a size of 3 the chooser
    // answers 2, the last index.
    features_.update(std::move(config));
    (void)features_.pickSoundFile([](std::size_t size) { return size - 1; });
  }
  void reportStatus(const PageStatus&) override {}
  std::variant<StoreLoad, std::string> loadStore() override {
    return StoreLoad{store_.found(), store_.values()};
  }
  std::optional<std::string> storeValues(const StoreChanges& changes) override {
    auto error = store_.write(changes);
    if (!error) {
      // Checked only after a write that reported no error: the stored text, read under the size
      // limit and parsed afresh, must equal the values the store holds in memory.
      auto onDisk = storeFiles_.read(std::string(kStoreFileName), kStoreFileMaxBytes);
      if (readStoreFileText(onDisk.bytes) != store_.values()) std::abort();
    }
    return error;
  }
  std::uint64_t listen(const std::string&) override { return 1; }
  void unlisten(const std::string&, std::uint64_t) override {}
  std::variant<bool, std::string> autostartEnabled() override { return false; }
  std::optional<std::string> setAutostart(bool) override { return std::nullopt; }
  void openFileDialog(OpenDialogArgs, ReplySink done) override {
    done(CommandReply::success(nullptr));
  }

 private:
  explicit StateHandlers(std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> channel)
      : audio_(std::move(channel.first)), queue_(std::move(channel.second)) {}

  AudioState audio_;
  Receiver<PlaybackCommand> queue_;
  FeatureState features_;
  MemoryStoreFiles storeFiles_;
  // Must stay below storeFiles_, which its initializer uses: members are built in the order they
  // are declared.
  DurableStore store_{storeFiles_, [](const std::string&) {}};
  SoundSearchDirs dirs_{std::filesystem::path("/res"), std::filesystem::path("/bin"), std::nullopt};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept between inputs, so stored values and settings carry over and a failure may depend on
  // earlier inputs.
  static StateHandlers handlers;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view operation = input.substr(0, newline);
  // Without a newline the whole input is the operation and the arguments are empty; the test is
  // needed because npos + 1 wraps to 0 and would pass the whole input as arguments too.
  const std::string_view args =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  (void)dispatchCommand("main", operation, args, handlers);
  // The same call again by the route that answers through a callback; it meets whatever state the
  // first call left.
  requestCommand("main", operation, args, handlers, [](CommandReply) {});
  return 0;
}
