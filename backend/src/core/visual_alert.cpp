#include "core/visual_alert.h"

namespace bonko {
namespace {

std::string counted(std::uint64_t count, const char* unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

}  // namespace

std::string spokenDuration(std::uint64_t seconds) {
  if (seconds < 60) return counted(seconds, "second");
  const std::uint64_t minutes = seconds / 60;
  if (minutes < 60) return counted(minutes, "minute");
  std::string text = counted(minutes / 60, "hour");
  if (minutes % 60 != 0) text += " " + counted(minutes % 60, "minute");
  return text;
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
  return AlertStep{.notice = AlertStep::Notice::Show, .attention = nagOut_};
}

AlertStep VisualAlert::awayTimeAnswered(std::uint64_t seconds) {
  return seconds == 0 ? userBack() : keep();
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
