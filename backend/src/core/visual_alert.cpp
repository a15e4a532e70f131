/*
 * Words the alerts and decides, event by event, what the notification and the tray do next. Each
 * event updates the flags and returns a step for the caller to carry out. Raising sets the flags;
 * switching off, or the user's return while a nag is out, clears them.
 */
#include "core/visual_alert.h"

#include <utility>

namespace bonko {
namespace {

std::string counted(std::uint64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

}  // namespace

std::string spokenDuration(std::uint64_t seconds) {
  // 3605 seconds splits into 1, 0 and 5, giving "1 hour 5 seconds".
  const std::pair<std::uint64_t, const char*> parts[] = {
      {seconds / 3600, "hour"}, {seconds % 3600 / 60, "minute"}, {seconds % 60, "second"}};
  std::string text;
  for (const auto& [count, unit] : parts) {
    if (count == 0) continue;
    if (!text.empty()) text += " ";
    text += counted(count, unit);
  }
  return text.empty() ? counted(0, "second") : text;
}

AlertText alertText(AlertCause cause, std::uint64_t awaySeconds) {
  const std::string title = "Bonko";
  switch (cause) {
    case AlertCause::Nag:
      return {title, "Idle for " + spokenDuration(awaySeconds), true};
    case AlertCause::Slap:
      return {title, "Slap detected"};
    case AlertCause::Device:
      return {title, "A USB device came or went"};
  }
  return {title, ""};
}

AlertStep VisualAlert::setEnabled(bool enabled) {
  if (enabled == enabled_) return keep();
  enabled_ = enabled;
  return enabled ? keep() : withdrawAll();
}

AlertStep VisualAlert::raise(AlertCause cause) {
  if (!enabled_) return keep();
  noticeShown_ = true;
  if (cause == AlertCause::Nag) nagOut_ = true;
  // A slap during an unanswered nag replaces its notice but keeps the attention on.
  return AlertStep{.notice = AlertStep::Notice::Show, .attention = nagOut_};
}

AlertStep VisualAlert::awayTimeAnswered(std::uint64_t seconds) {
  // A single touch right after a nag shows as 0 only to an answer within its
  // second; the page's next poll, a second after the nag, may read 1.
  const bool fell = lastAway_ && seconds < *lastAway_;
  // Stored after the comparison, and even with no nag out, so the next answer has a baseline: 300
  // then 2 is a fall, 2 then 3 is not.
  lastAway_ = seconds;
  return seconds == 0 || fell ? userBack() : keep();
}

AlertStep VisualAlert::userBack() { return nagOut_ ? withdrawAll() : keep(); }

AlertStep VisualAlert::withdrawAll() {
  const bool shown = noticeShown_;
  noticeShown_ = false;
  nagOut_ = false;
  return AlertStep{.notice = shown ? AlertStep::Notice::Withdraw : AlertStep::Notice::Keep,
                   .attention = false};
}

}  // namespace bonko
