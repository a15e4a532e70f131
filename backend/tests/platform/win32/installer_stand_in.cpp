// bonko.exe as the installer meets it, for scripts/test-installer.sh: the Qt
// program cannot be cross-built here, so this small program takes its place in
// the installer's payload and behaves towards the installer as the real one does.
//
// - Started plainly it is the user's one Bonko: it holds the instance lock in the
//   temporary folder (its pid on the first line, as the real program's lock
//   has it), serves the one-instance channel through the program's own channel
//   code (one request line and one reply line per connection) and owns the hidden
//   "BonkoUsbListener" window the installer looks for. A later plain start hands
//   over to it and exits.
// - `--quit` and the other commands of the command line are parsed by the
//   program's own parser and sent over that channel, to the lock holder only, and
//   the reply is read by the program's own rules; `--quit` then waits until the
//   running one has let go of its lock, with the real program's exit codes.
// - `--stand-in-autostart=on|off` switches autostart through the program's own
//   Run-key code, as the page's switch does in the real program.
//
// Exits 0 when asked to quit; a process ended by force exits otherwise, which is
// how the test tells the two apart.
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bonko_version.h"
#include "core/remote_command.h"
#include "lib/command_line.h"
#include "platform/instance_channel.h"
#include "platform/platform.h"
#include "platform/win32/device_watcher.h"

namespace bonko {
namespace {

constexpr std::string_view kApplicationId = "app.bonko.Bonko";
constexpr std::string_view kAutostartOption = "--stand-in-autostart=";
constexpr int kConnectAttempts = 20;
constexpr DWORD kConnectWaitMs = 250;
// As long as the real program's `--quit` waits for the running one to end.
constexpr int kQuitWaitMs = 15000;
constexpr DWORD kGonePollMs = 100;
// A status line is a few dozen bytes; more is not a Bonko answering.
constexpr std::size_t kMaxLineBytes = 4096;

void say(const std::string& line) {
  std::fprintf(stderr, "bonko stand-in: %s\n", line.c_str());
  std::fflush(stderr);
}

const ChannelPlace& place() {
  static const ChannelPlace found = [] {
    auto result = channelPlace(kApplicationId);
    if (const auto* none = std::get_if<NoChannelPlace>(&result)) {
      say("no place for the one-instance channel: " + none->reason);
      std::exit(1);
    }
    return std::get<ChannelPlace>(result);
  }();
  return found;
}

// The lock is held while a process keeps the file open for writing and shares
// it for reading only; the system lets go of it when that process ends, however.
HANDLE takeLock() {
  const HANDLE lock = CreateFileW(place().lockFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (lock == INVALID_HANDLE_VALUE) return lock;
  const std::string pid = std::to_string(GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  WriteFile(lock, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  return lock;
}

bool lockHeld() {
  const HANDLE file = CreateFileW(place().lockFile.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

// The pid on the lock's first line; 0 while it is not written yet.
std::int64_t lockHolder() {
  const HANDLE file =
      CreateFileW(place().lockFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::array<char, 32> text{};
  DWORD read = 0;
  ReadFile(file, text.data(), static_cast<DWORD>(text.size() - 1), &read, nullptr);
  CloseHandle(file);
  return std::strtoll(text.data(), nullptr, 10);
}

// The channel's handles are overlapped, as Qt's local socket uses them.
bool transfer(HANDLE pipe, char* bytes, DWORD size, bool write) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 0;
  const BOOL started = write ? WriteFile(pipe, bytes, size, nullptr, &overlapped)
                             : ReadFile(pipe, bytes, size, nullptr, &overlapped);
  const bool ok = (started != 0 || GetLastError() == ERROR_IO_PENDING) &&
                  GetOverlappedResult(pipe, &overlapped, &done, TRUE) != 0 && done == size;
  CloseHandle(overlapped.hEvent);
  return ok;
}

std::optional<std::string> readLine(HANDLE pipe) {
  std::string line;
  char c = 0;
  while (line.size() <= kMaxLineBytes) {
    if (!transfer(pipe, &c, 1, false)) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool writeLine(HANDLE pipe, const std::string& line) {
  std::string data = line + '\n';
  return transfer(pipe, data.data(), static_cast<DWORD>(data.size()), true);
}

struct NotRunning {};
using SendOutcome = std::variant<std::string, NotRunning>;

std::optional<SendOutcome> send(const RemoteCommand& command) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    if (!lockHeld()) return SendOutcome{NotRunning{}};
    const auto outcome = connectToChannel(place(), lockHolder());
    if (const auto* wrong = std::get_if<ChannelWrongPeer>(&outcome)) {
      say("not talking to what answers on Bonko's channel: " + wrong->reason);
    } else if (const auto* connected = std::get_if<ChannelConnected>(&outcome)) {
      const auto pipe = reinterpret_cast<HANDLE>(connected->handle);
      std::optional<std::string> reply;
      if (writeLine(pipe, remoteCommandLine(command))) reply = readLine(pipe);
      CloseHandle(pipe);
      if (!reply) return std::nullopt;
      return SendOutcome{*reply};
    }
    Sleep(kConnectWaitMs);
  }
  return std::nullopt;
}

int sendToRunning(const RemoteCommand& command) {
  const auto outcome = send(command);
  if (!outcome) {
    say("Bonko did not answer");
    return kExitNotRunning;
  }
  if (std::holds_alternative<NotRunning>(*outcome)) {
    say("Bonko is not running");
    return kExitNotRunning;
  }
  const auto reply = parseRemoteReply(command, std::get<std::string>(*outcome));
  if (!reply) {
    say("the answer on Bonko's channel is not one Bonko gives");
    return kExitNotRunning;
  }
  if (reply->kind == RemoteReply::Kind::Error) {
    say(reply->text);
    return kExitNotRunning;
  }
  if (reply->kind == RemoteReply::Kind::Status) std::printf("%s\n", reply->text.c_str());
  if (command.kind == RemoteCommand::Kind::Quit) {
    for (int waited = 0; lockHeld(); waited += static_cast<int>(kGonePollMs)) {
      if (waited >= kQuitWaitMs) {
        say("Bonko was asked to quit but is still running");
        return kExitNotRunning;
      }
      Sleep(kGonePollMs);
    }
  }
  return kExitDone;
}

// Answers each connection on the listener's thread; the reply goes out before
// the main thread is told to quit, as the real program replies before it quits.
void serveConnection(HANDLE pipe, DWORD mainThread) {
  const auto line = readLine(pipe);
  const auto command = line ? parseRemoteCommand(*line) : std::nullopt;
  if (command) {
    writeLine(pipe, command->kind == RemoteCommand::Kind::Status
                        ? statusLine(PageStatus{}, 0, std::nullopt)
                        : std::string(kReplyOk));
    FlushFileBuffers(pipe);
  } else if (line) {
    writeLine(pipe, std::string(kReplyErrorPrefix) + "unknown command");
  }
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
  if (command && command->kind == RemoteCommand::Kind::Quit) {
    say("asked to quit");
    PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
  }
}

int runInstance(bool startInTray) {
  const HANDLE lock = takeLock();
  if (lock == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_SHARING_VIOLATION) {
      say("cannot write the lock file");
      return 1;
    }
    send({startInTray ? RemoteCommand::Kind::StayHidden : RemoteCommand::Kind::Show});
    return 0;
  }
  const auto watcher = Win32DeviceWatcher::create();
  if (!watcher) {
    say("cannot create the BonkoUsbListener window");
    return 1;
  }
  // The thread's message queue exists once it has a window, so the channel's
  // WM_QUIT cannot be lost.
  const DWORD mainThread = GetCurrentThreadId();
  auto listening = listenOnChannel(
      place(), {.accepted =
                    [mainThread](ChannelHandle connection) {
                      serveConnection(reinterpret_cast<HANDLE>(connection), mainThread);
                    },
                .refused = [](const std::string& why) { say("refused: " + why); }});
  if (const auto* error = std::get_if<std::string>(&listening)) {
    say("cannot serve the one-instance channel: " + *error);
    return 1;
  }
  say("running");
  watcher->runMessageLoop();
  std::get<std::unique_ptr<ChannelListener>>(listening).reset();
  CloseHandle(lock);
  DeleteFileW(place().lockFile.c_str());
  return 0;
}

int switchAutostart(std::string_view value) {
  if (value != "on" && value != "off") return kExitBadArguments;
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  auto autostart = makeAutostart(AutostartProgram{.executable = std::wstring(path, length),
                                                  .applicationId = std::string(kApplicationId),
                                                  .name = "Bonko",
                                                  .comment = ""});
  if (const auto error = autostart->setEnabled(value == "on")) {
    say(*error);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace bonko

int main(int argc, char** argv) {
  using namespace bonko;
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (args.size() == 1 && args[0].starts_with(kAutostartOption)) {
    return switchAutostart(args[0].substr(kAutostartOption.size()));
  }
  const CommandLine commandLine = parseCommandLine(args, BONKO_VERSION);
  if (const auto* print = std::get_if<PrintAndExit>(&commandLine)) {
    std::fputs(print->text.c_str(), print->toStandardError ? stderr : stdout);
    return print->exitCode;
  }
  if (const auto* toRunning = std::get_if<SendToRunning>(&commandLine)) {
    return sendToRunning(toRunning->command);
  }
  return runInstance(std::get<StartProgram>(commandLine).startInTray);
}
