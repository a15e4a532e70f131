#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <chrono>
#include <functional>
#include <string>

extern char** environ;

namespace bonko::testing_bus {

// The program's event loop stands in for the main thread's; made once, since
// QtDBus keeps its connection thread for the life of the process.
inline QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "bonko_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Runs the event loop until `done`, or gives up after long enough that only a
// fault explains it; true if it came to pass.
inline bool spinUntil(const std::function<bool()>& done) {
  application();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

// A bus daemon of the test's own, stopped by its process id when this goes.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Its complaints about limits it may not raise say nothing about the test.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string tool = "dbus-daemon", session = "--session", nofork = "--nofork",
                where = "--address=unix:tmpdir=/tmp", print = "--print-address=1";
    char* argv[] = {tool.data(),  session.data(), nofork.data(),
                    where.data(), print.data(),   nullptr};
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(fds[0]);
      return;
    }
    // The daemon prints its address once it listens.
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(fds[0]);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  QString address() const { return QString::fromStdString(address_); }
  bool running() const { return pid_ > 0 && !address_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace bonko::testing_bus
