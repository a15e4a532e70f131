// What a later start sends over the one-instance channel, and what the command
// line gives to `--pause`, on any bytes: a line is one command or none, and a
// command read from a line is written back as exactly that line. And the same
// bytes as a reply to each command: one taken carries no control character.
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
  for (const auto kind : {bonko::RemoteCommand::Kind::Quit, bonko::RemoteCommand::Kind::Status}) {
    const auto reply = bonko::parseRemoteReply(bonko::RemoteCommand{kind}, text);
    if (!reply) continue;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7f) std::abort();
    }
    if (!text.ends_with(reply->text)) std::abort();
    if (reply->kind == bonko::RemoteReply::Kind::Ok && text != bonko::kReplyOk) std::abort();
  }
  return 0;
}
