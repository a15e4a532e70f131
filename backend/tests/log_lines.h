#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bonko {

// The lines one logging category says while this lives (warnings only, or
// every level): for tests of what a fault leaves in the log. One at a time.
// Other threads may log meanwhile, but the category's own lines are kept
// unguarded: they must come from the thread that reads them.
class LogLines {
 public:
  enum class Levels { WarningsOnly, All };

  explicit LogLines(std::string category, Levels levels = Levels::WarningsOnly)
      : category_(std::move(category)), levels_(levels), previous_(qInstallMessageHandler(keep)) {
    current_.store(this);
  }
  ~LogLines() {
    qInstallMessageHandler(previous_);
    current_.store(nullptr);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  bool has(std::string_view text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> lines;

 private:
  static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogLines* self = current_.load();
    if (!self || !context.category || std::string_view(context.category) != self->category_) return;
    if (self->levels_ == Levels::WarningsOnly && type != QtWarningMsg) return;
    self->lines.push_back(message.toStdString());
  }

  static inline std::atomic<LogLines*> current_{nullptr};
  std::string category_;
  Levels levels_;
  QtMessageHandler previous_;
};

}  // namespace bonko
