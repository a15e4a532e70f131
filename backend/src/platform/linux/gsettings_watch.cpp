#include "platform/linux/gsettings_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/posix/file_descriptor.h"

extern char** environ;

Q_LOGGING_CATEGORY(lcSettings, "bonko.settings")

namespace bonko {

// A child process whose standard output is read line by line on the main thread
// as it comes. Its end (the output closed) is reported from the event loop, so
// the owner may drop this from there. Going, it kills and reaps a child that
// still runs.
class ChildLines {
 public:
  using Line = std::function<void(const std::string&)>;
  using Ended = std::function<void()>;

  // Null when the child cannot be started (no such tool).
  static std::unique_ptr<ChildLines> start(std::vector<std::string> argv, Line line, Ended ended) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    FileDescriptor readEnd(fds[0]);
    FileDescriptor writeEnd(fds[1]);
    // The child's end blocks as usual.
    ::fcntl(writeEnd.get(), F_SETFL, 0);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return nullptr;
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return nullptr;
    return std::unique_ptr<ChildLines>(
        new ChildLines(child, readEnd.release(), std::move(line), std::move(ended)));
  }

  ~ChildLines() {
    notifier_.reset();
    reap(true);
  }
  ChildLines(const ChildLines&) = delete;
  ChildLines& operator=(const ChildLines&) = delete;

  pid_t process() const { return child_; }

  // Whether the child has been stopped (SIGSTOP, a debugger): it then says
  // nothing more, and its output never ends either. Told once per stop.
  bool stopped() {
    if (child_ < 0) return false;
    int status = 0;
    pid_t done = 0;
    do {
      done = ::waitpid(child_, &status, WNOHANG | WUNTRACED);
    } while (done < 0 && errno == EINTR);
    if (done != child_) return false;
    if (WIFSTOPPED(status)) return true;
    child_ = -1;  // ended and reaped here; its output's end still reports it
    return false;
  }

 private:
  ChildLines(pid_t child, int readEnd, Line line, Ended ended)
      : child_(child),
        readEnd_(readEnd),
        line_(std::move(line)),
        ended_(std::move(ended)),
        notifier_(std::make_unique<QSocketNotifier>(readEnd_.get(), QSocketNotifier::Read)) {
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readAvailable(); });
  }

  void readAvailable() {
    char buffer[512];
    bool closed = false;
    for (;;) {
      const ssize_t got = ::read(readEnd_.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got <= 0) {
        closed = true;
        break;
      }
      pending_.append(buffer, static_cast<std::size_t>(got));
      // A line far longer than any value's is not the tool speaking.
      if (pending_.size() > kLongestLine && pending_.find('\n') == std::string::npos) {
        pending_.clear();
      }
    }
    for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      line_(line);
    }
    if (closed) finish();
  }

  void finish() {
    notifier_->setEnabled(false);
    reap(false);
    QTimer::singleShot(0, notifier_.get(), [ended = ended_] { ended(); });
  }

  // The output's end normally means the child is ending; one that lingers, or one
  // still running as this goes, is killed.
  void reap(bool now) {
    if (child_ < 0) return;
    int status = 0;
    pid_t done = 0;
    do {
      done = ::waitpid(child_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0 || now) {
      if (done == 0) ::kill(child_, SIGKILL);
      while (done == 0 && ::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    child_ = -1;
  }

  static constexpr std::size_t kLongestLine = 4096;

  pid_t child_;
  FileDescriptor readEnd_;
  Line line_;
  Ended ended_;
  std::string pending_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

namespace {

std::optional<bool> booleanText(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

}  // namespace

GsettingsBooleanWatch::GsettingsBooleanWatch(std::string schema, std::string key, Options options)
    : schema_(std::move(schema)),
      key_(std::move(key)),
      options_(std::move(options)),
      nextRestart_(options_.firstRestart) {
  restart_.setSingleShot(true);
  QObject::connect(&restart_, &QTimer::timeout, &restart_, [this] { start(); });
  start();
}

GsettingsBooleanWatch::~GsettingsBooleanWatch() = default;

std::optional<bool> GsettingsBooleanWatch::value() {
  if (monitor_ && monitor_->stopped()) {
    // What it last printed may long be out of date, and would be kept for good.
    qCWarning(lcSettings, "GSettings' monitor of %s %s was stopped; starting another",
              schema_.c_str(), key_.c_str());
    monitor_.reset();
    if (!restart_.isActive()) scheduleRestart();
  }
  return value_;
}

pid_t GsettingsBooleanWatch::monitorProcess() const { return monitor_ ? monitor_->process() : -1; }

void GsettingsBooleanWatch::start() {
  // The monitor first: it is listening by the time the read has answered, or
  // within milliseconds of it, so a change is missed only in that moment.
  monitor_ = ChildLines::start(
      {options_.tool, "monitor", schema_, key_},
      [this](const std::string& line) { monitorLine(line); }, [this] { monitorEnded(); });
  if (!monitor_) {
    if (everRead_) {
      // Gone since: nothing will be heard again, and the value kept would hold.
      qCWarning(lcSettings, "No %s tool to follow %s %s with any more; it is forgotten",
                options_.tool.c_str(), schema_.c_str(), key_.c_str());
    } else {
      qCInfo(lcSettings, "No %s tool to follow %s %s with", options_.tool.c_str(), schema_.c_str(),
             key_.c_str());
    }
    givenUp_ = true;
    value_.reset();
    return;
  }
  monitorStarted_ = std::chrono::steady_clock::now();
  readAnswer_.reset();
  read_ = ChildLines::start(
      {options_.tool, "get", schema_, key_}, [this](const std::string& line) { readLine(line); },
      [this] { readEnded(!!readAnswer_); });
  if (!read_) readEnded(false);
}

void GsettingsBooleanWatch::monitorLine(const std::string& line) {
  // "<key>: <value>"
  const std::string prefix = key_ + ": ";
  if (!line.starts_with(prefix)) return;
  if (auto changed = booleanText(std::string_view(line).substr(prefix.size()))) value_ = changed;
}

void GsettingsBooleanWatch::readLine(const std::string& line) {
  if (auto read = booleanText(line)) readAnswer_ = read;
}

void GsettingsBooleanWatch::readEnded(bool succeeded) {
  read_.reset();
  if (succeeded) {
    everRead_ = true;
    value_ = readAnswer_;
    if (!monitor_ && !restart_.isActive()) scheduleRestart();
    return;
  }
  if (everRead_) return;  // the monitor's end says what went wrong
  qCInfo(lcSettings, "GSettings has no %s %s here; it is not followed", schema_.c_str(),
         key_.c_str());
  givenUp_ = true;
  value_.reset();
  restart_.stop();
  monitor_.reset();
}

void GsettingsBooleanWatch::monitorEnded() {
  monitor_.reset();
  // Where the setting is missing the monitor ends at once too: the read,
  // still on its way, says which it is.
  if (givenUp_ || (!everRead_ && read_)) return;
  scheduleRestart();
}

void GsettingsBooleanWatch::scheduleRestart() {
  const auto ran = std::chrono::steady_clock::now() - monitorStarted_;
  if (ran >= options_.longestRestart) nextRestart_ = options_.firstRestart;
  if (!monitorEndSaid_) {
    qCWarning(lcSettings, "GSettings' monitor of %s %s ended; starting it again", schema_.c_str(),
              key_.c_str());
    monitorEndSaid_ = true;
  }
  restart_.start(nextRestart_);
  nextRestart_ = std::min(nextRestart_ * 2, options_.longestRestart);
}

}  // namespace bonko
