#include "lib/visual_alerts.h"

namespace bonko {

void VisualAlerts::attachTray(TrayControl* tray) {
  tray_ = tray;
  if (tray_ && attention_) tray_->setAttention(true);
}

void VisualAlerts::setEnabled(bool enabled) { apply(rules_.setEnabled(enabled)); }

void VisualAlerts::nag(std::uint64_t awaySeconds) {
  apply(rules_.raise(AlertCause::Nag), alertText(AlertCause::Nag, awaySeconds));
}

void VisualAlerts::detectorSounded(AlertCause cause) {
  apply(rules_.raise(cause), alertText(cause, 0));
}

void VisualAlerts::awayTimeAnswered(std::uint64_t seconds) {
  apply(rules_.awayTimeAnswered(seconds));
}

void VisualAlerts::userBack() { apply(rules_.userBack()); }

void VisualAlerts::apply(const AlertStep& step, const AlertText& text) {
  if (notifier_) {
    if (step.notice == AlertStep::Notice::Show) notifier_->show(text);
    if (step.notice == AlertStep::Notice::Withdraw) notifier_->withdraw();
  }
  if (step.attention != attention_) {
    attention_ = step.attention;
    if (tray_) tray_->setAttention(attention_);
    window_.setAttention(attention_);
  }
}

}  // namespace bonko
