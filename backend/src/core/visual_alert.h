#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bonko {

// What made a sound the user may not hear: a nag, or one of the detectors.
enum class AlertCause { Nag, Slap, Device };

// The desktop notification's text. All of it is made here, so that the wording
// lives in one place.
struct AlertText {
  std::string title;
  std::string body;
  // A nag's stays until it is withdrawn; a detector's the desktop may let go.
  bool untilWithdrawn = false;
};

// `awaySeconds` is the away time the nag answered; the detectors' texts ignore it.
AlertText alertText(AlertCause cause, std::uint64_t awaySeconds);

// "3 minutes", "1 hour 5 minutes", "1 minute 30 seconds": only the parts that are
// not zero, as the page's announcement of a nag says it.
std::string spokenDuration(std::uint64_t seconds);

// What the desktop is to do after one event.
struct AlertStep {
  enum class Notice { Keep, Show, Withdraw };
  Notice notice = Notice::Keep;
  // Whether the tray asks for attention from now on; unchanged when equal to before.
  bool attention = false;

  bool operator==(const AlertStep&) const = default;
};

// The "Visual alert" rules: while the switch is on, every nag and detector sound
// shows one notification, the newest replacing the one before. A nag also makes the
// tray ask for attention, and both are withdrawn when the user is back (an away time
// of 0 after the nag, or one below the answer before: input came in between, even
// if no answer fell on its first second; or a pause, which only the user there can
// make). A detector
// sounds because someone is at the machine, so its notification stays until the
// desktop lets it go or a newer one replaces it. Turning the switch off withdraws
// everything. Main thread only; the caller carries out each step.
class VisualAlert {
 public:
  AlertStep setEnabled(bool enabled);
  AlertStep raise(AlertCause cause);
  // An away time as the page was just answered.
  AlertStep awayTimeAnswered(std::uint64_t seconds);
  // The user showed up in some other way (paused the nags).
  AlertStep userBack();

  bool enabled() const { return enabled_; }

 private:
  AlertStep withdrawAll();
  AlertStep keep() const {
    return AlertStep{.notice = AlertStep::Notice::Keep, .attention = nagOut_};
  }

  bool enabled_ = false;
  bool noticeShown_ = false;
  // A nag's notice or attention is out, waiting for the user.
  bool nagOut_ = false;
  std::optional<std::uint64_t> lastAway_;
};

}  // namespace bonko
