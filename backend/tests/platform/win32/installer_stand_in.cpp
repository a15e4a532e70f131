// bonko.exe as the installer meets it, for scripts/test-installer.sh: the Qt
// program cannot be cross-built here, so this small program takes its place in
// the installer's payload and behaves towards the installer as the real one does.
//
// - Started plainly it is the user's one Bonko: it holds the instance lock in the
//   temporary folder, serves the one-instance channel (a named pipe named after
//   the application id and the user, one request line and one reply line per
//   connection) and owns the hidden "BonkoUsbListener" window the installer looks
//   for. A later plain start hands over to it and exits.
// - `--quit` and the other commands of the command line are parsed by the
//   program's own parser and sent over that channel; `--quit` then waits until
//   the running one has let go of its lock, with the real program's exit codes.
// - `--stand-in-autostart=on|off` switches autostart through the program's own
//   Run-key code, as the page's switch does in the real program.
//
// Exits 0 when asked to quit; a process ended by force exits otherwise, which is
// how the test tells the two apart.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "bonko_version.h"
#include "core/remote_command.h"
#include "lib/command_line.h"
#include "platform/platform.h"
#include "platform/win32/device_watcher.h"

namespace bonko {
namespace {

constexpr std::wstring_view kApplicationId = L"app.bonko.Bonko";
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

std::wstring instanceName() {
  wchar_t user[256] = {};
  const DWORD length = GetEnvironmentVariableW(L"USERNAME", user, 256);
  return std::wstring(kApplicationId) + L"-" + std::wstring(user, length < 256 ? length : 0);
}

std::wstring pipePath() { return L"\\\\.\\pipe\\" + instanceName(); }

std::wstring lockPath() {
  wchar_t dir[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
  return std::wstring(dir, length) + instanceName() + L".lock";
}

// The lock is held while a process keeps the file open for writing and shares
// it for reading only; the system lets go of it when that process ends, however.
HANDLE takeLock() {
  return CreateFileW(lockPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool lockHeld() {
  const HANDLE file = CreateFileW(lockPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

std::optional<std::string> readLine(HANDLE pipe) {
  std::string line;
  char c = 0;
  DWORD read = 0;
  while (line.size() <= kMaxLineBytes) {
    if (!ReadFile(pipe, &c, 1, &read, nullptr) || read == 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool writeLine(HANDLE pipe, const std::string& line) {
  const std::string data = line + '\n';
  DWORD written = 0;
  return WriteFile(pipe, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

struct NotRunning {};
using SendOutcome = std::variant<std::string, NotRunning>;

std::optional<SendOutcome> send(const RemoteCommand& command) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    const HANDLE pipe = CreateFileW(pipePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      std::optional<std::string> reply;
      if (writeLine(pipe, remoteCommandLine(command))) reply = readLine(pipe);
      CloseHandle(pipe);
      if (!reply) return std::nullopt;
      return SendOutcome{*reply};
    }
    if (GetLastError() != ERROR_PIPE_BUSY && !lockHeld()) return SendOutcome{NotRunning{}};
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
  const std::string& reply = std::get<std::string>(*outcome);
  if (reply.starts_with(kReplyErrorPrefix)) {
    say(reply);
    return kExitNotRunning;
  }
  if (command.kind == RemoteCommand::Kind::Status) std::printf("%s\n", reply.c_str());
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

// Answers each connection in turn until one asks it to quit; the reply goes out
// before the main thread is told, as the real program replies before it quits.
void serveChannel(DWORD mainThread, const std::atomic<bool>& stopping) {
  const std::wstring path = pipePath();
  while (!stopping) {
    const HANDLE pipe = CreateNamedPipeW(
        path.c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
      say("cannot serve the one-instance channel");
      return;
    }
    const bool connected =
        ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    const auto line = connected ? readLine(pipe) : std::nullopt;
    const auto command = line ? parseRemoteCommand(*line) : std::nullopt;
    bool quit = false;
    if (command) {
      quit = command->kind == RemoteCommand::Kind::Quit;
      writeLine(pipe, command->kind == RemoteCommand::Kind::Status
                          ? statusLine(PageStatus{}, 0, std::nullopt)
                          : std::string(kReplyOk));
      FlushFileBuffers(pipe);
    } else if (connected) {
      writeLine(pipe, std::string(kReplyErrorPrefix) + "unknown command");
    }
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
    if (quit) {
      say("asked to quit");
      PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
      return;
    }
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
  std::atomic<bool> stopping = false;
  std::thread channel(serveChannel, GetCurrentThreadId(), std::cref(stopping));
  say("running");
  watcher->runMessageLoop();
  stopping = true;
  channel.join();
  CloseHandle(lock);
  DeleteFileW(lockPath().c_str());
  return 0;
}

int switchAutostart(std::string_view value) {
  if (value != "on" && value != "off") return kExitBadArguments;
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  auto autostart = makeAutostart(AutostartProgram{.executable = std::wstring(path, length),
                                                  .applicationId = "app.bonko.Bonko",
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
