#include "platform/linux/gsettings_value.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/file_descriptor.h"

extern char** environ;

namespace bonko {
namespace {

// It reads a file and ends within milliseconds; seconds mean a machine in
// trouble, and the answer is then "nothing said" rather than a start kept waiting.
constexpr auto kAnswerWait = std::chrono::milliseconds(2000);
// "true\n" or "false\n"; anything longer is not a boolean's answer.
constexpr std::size_t kLongestAnswer = 16;

}  // namespace

std::optional<bool> gsettingsBoolean(const std::string& schema, const std::string& key) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  // Its standard output is the pipe; its complaints (no such schema) go nowhere.
  posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::string tool = "gsettings";
  std::string get = "get";
  std::string schemaArg = schema;
  std::string keyArg = key;
  char* argv[] = {tool.data(), get.data(), schemaArg.data(), keyArg.data(), nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "gsettings", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;  // no GLib tools: not GNOME's settings
  (void)writeEnd.closeChecked();  // the child holds its own copy; its end is what ends the read

  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
  bool ended = false;
  while (!ended && answer.size() <= kLongestAnswer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{.fd = readEnd.get(), .events = POLLIN, .revents = 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) break;
    char buffer[32];
    const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
    } else {
      answer.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // A tool that says nothing in time (a settings store that hangs) is ended.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (answer == "true\n") return true;
  if (answer == "false\n") return false;
  return std::nullopt;
}

}  // namespace bonko
