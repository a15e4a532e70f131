#include "lib/console_lines.h"

#include <QDateTime>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace bonko {

namespace {

std::atomic<LogSink*> linesLog{nullptr};

}  // namespace

void printLine(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  if (LogSink* log = linesLog.load(std::memory_order_acquire)) {
    log->write(LogLevel::Warning, "bonko.app", line);
  }
}

StandardErrorInLog::StandardErrorInLog(LogSink& log) {
  linesLog.store(&log, std::memory_order_release);
}

StandardErrorInLog::~StandardErrorInLog() { linesLog.store(nullptr, std::memory_order_release); }

std::string localTimestamp() {
  const QDateTime now = QDateTime::currentDateTime();
  const int offsetMinutes = now.offsetFromUtc() / 60;
  const int absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() +
         QStringLiteral("%1%2:%3")
             .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
             .arg(absolute / 60, 2, 10, QLatin1Char('0'))
             .arg(absolute % 60, 2, 10, QLatin1Char('0'))
             .toStdString();
}

}  // namespace bonko
