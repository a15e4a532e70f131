#include "shell/message_log.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace bonko {
namespace {

std::atomic<LogSink*> currentSink{nullptr};
std::atomic<bool> echoToStandardError{false};

LogLevel levelOf(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return LogLevel::Debug;
    case QtInfoMsg:
      return LogLevel::Info;
    case QtWarningMsg:
      return LogLevel::Warning;
    case QtCriticalMsg:
      return LogLevel::Critical;
    case QtFatalMsg:
      return LogLevel::Fatal;
  }
  return LogLevel::Warning;
}

void logMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (echoToStandardError.load(std::memory_order_relaxed) || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n",
                 qFormatLogMessage(type, context, message).toLocal8Bit().constData());
    std::fflush(stderr);
  }
  LogSink* sink = currentSink.load(std::memory_order_acquire);
  if (!sink) return;
  const char* category = context.category ? context.category : "default";
  const QByteArray text = message.toUtf8();
  sink->write(levelOf(type), category, std::string_view(text.constData(), text.size()));
}

}  // namespace

MessageLog::MessageLog(LogSink& sink, bool verbose) {
  echoToStandardError = !qEnvironmentVariableIsEmpty("BONKO_DEBUG");
  // QT_LOGGING_RULES, read by Qt after these, still has the last word.
  QLoggingCategory::setFilterRules(
      verbose ? QStringLiteral("*.debug=false\n*.info=false\nbonko.*=true\ndefault.debug=true\n"
                               "default.info=true")
              : QStringLiteral("*.debug=false\n*.info=false"));
  currentSink.store(&sink, std::memory_order_release);
  qInstallMessageHandler(logMessage);
}

MessageLog::~MessageLog() {
  // Messages from here on (the static tear-down) go to standard error only when
  // they are fatal, as before the log existed.
  currentSink.store(nullptr, std::memory_order_release);
}

}  // namespace bonko
