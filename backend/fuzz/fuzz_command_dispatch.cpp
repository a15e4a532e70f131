// The page's calls as they reach the backend: an operation name and its argument
// text. The first line of the input is the operation, the rest the arguments.
// Handlers are the real managed states (feature settings, the playback queue and
// the sound lookup) with a file system in which every name exists.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/audio_state.h"
#include "core/command_dispatch.h"
#include "core/feature_state.h"
#include "core/playback_requests.h"

namespace {

using namespace bonko;

class StateHandlers final : public CommandHandlers {
 public:
  StateHandlers() : StateHandlers(makeChannel<PlaybackCommand>()) {}

  std::optional<std::string> playSound(std::optional<std::string> name) override {
    auto error =
        requestPlay(audio_, name, dirs_, [](const std::filesystem::path&) { return true; });
    while (queue_.tryReceive()) {
    }
    return error;
  }
  std::optional<std::string> stopSound() override { return requestStop(audio_); }
  void showMainWindow() override {}
  std::uint64_t idleSeconds() override { return 0; }
  void setFeatureConfig(FeatureConfig config) override {
    features_.update(std::move(config));
    (void)features_.pickSoundFile([](std::size_t size) { return size - 1; });
  }
  void reportStatus(const PageStatus&) override {}
  std::variant<StoreLoad, std::string> loadStore() override { return StoreLoad{}; }
  std::optional<std::string> storeValues(const StoreChanges&) override { return std::nullopt; }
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
  SoundSearchDirs dirs_{std::filesystem::path("/res"), std::filesystem::path("/bin"), std::nullopt};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static StateHandlers handlers;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view operation = input.substr(0, newline);
  const std::string_view args =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  (void)dispatchCommand("main", operation, args, handlers);
  requestCommand("main", operation, args, handlers, [](CommandReply) {});
  return 0;
}
