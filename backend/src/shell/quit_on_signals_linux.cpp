#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

#include "shell/quit_on_signals.h"

namespace bonko {
namespace {

// A signal handler may only touch async-signal-safe state: the write end of the
// socket pair, set once before the handlers are installed.
volatile std::sig_atomic_t signalWriteFd = -1;

void onQuitSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (signalWriteFd >= 0) (void)!::write(signalWriteFd, &byte, 1);
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace

struct QuitOnSignals::Platform {
  int fds[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier;

  ~Platform() {
    // Later signals end the process the default way: nothing is left to flush.
    setHandler(SIG_DFL);
    signalWriteFd = -1;
    notifier.reset();
    for (int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
  }
};

QuitOnSignals::QuitOnSignals(QObject* parent)
    : QObject(parent), platform_(std::make_unique<Platform>()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, platform_->fds) != 0) return;
  signalWriteFd = platform_->fds[0];
  const int readFd = platform_->fds[1];
  platform_->notifier = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
  connect(platform_->notifier.get(), &QSocketNotifier::activated, this, [readFd] {
    unsigned char byte = 0;
    (void)!::read(readFd, &byte, 1);
    QCoreApplication::exit(0);
  });
  setHandler(onQuitSignal);
}

QuitOnSignals::~QuitOnSignals() = default;

}  // namespace bonko
