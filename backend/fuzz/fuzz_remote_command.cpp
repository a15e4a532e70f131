// What a later start sends over the one-instance channel, and what the command
// line gives to `--pause`, on any bytes: a line is one command or none, and a
// command read from a line is written back as exactly that line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/remote_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto command = bonko::parseRemoteCommand(text)) {
    if (bonko::remoteCommandLine(*command) != text) std::abort();
    if (command->kind == bonko::RemoteCommand::Kind::PauseFor &&
        (command->seconds == 0 || command->seconds > bonko::kMaxPauseSeconds)) {
      std::abort();
    }
    (void)bonko::pauseRequestPayload(*command);
  }
  if (auto pause = bonko::parsePauseLength(text)) {
    if (!bonko::parseRemoteCommand(bonko::remoteCommandLine(*pause))) std::abort();
  }
  return 0;
}
