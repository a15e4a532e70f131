#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/command_args.h"
#include "core/command_reply.h"
#include "core/feature_state.h"
#include "core/quiet_gate.h"

namespace bonko {

// The store as the page first reads it. Without a good generation (`found`
// false) the page's own copy is all there is, and the page hands it over.
struct StoreLoad {
  bool found = false;
  StoreValues values;
};

// The desktop's own accessibility settings that the page's defaults follow.
struct DesktopPreferences {
  // The desktop shows sounds (GNOME's visual bell, Windows' SoundSentry).
  bool visualAlert = false;
};

// What get_idle_time answers: the away time, and why Bonko keeps quiet now.
struct IdleReading {
  std::uint64_t idleSeconds = 0;
  QuietState quiet{};
};

// The bodies behind the operations the page may call. Arguments arrive already
// decoded and checked; an optional string result is the error the page is given.
class CommandHandlers {
 public:
  virtual ~CommandHandlers() = default;

  // Answers once the sound is looked up and queued (or not found), which a file
  // system that answers late may delay: `done` may run on another thread.
  virtual void playSound(std::optional<std::string> name, ReplySink done) = 0;
  // The sound asked for is a nag (whether or not it can be played: a visual
  // alert is for those who would not hear it anyway). Answers why no nag may
  // play now instead, and then nothing plays.
  virtual std::optional<std::string> nagPlayed() = 0;
  virtual std::optional<std::string> stopSound() = 0;
  virtual void showMainWindow() = 0;
  // The window and the page grown to one of `kInterfaceSizes`, in percent.
  virtual void setInterfaceSize(int percent) = 0;
  virtual IdleReading idleTime() = 0;
  virtual void setFeatureConfig(FeatureConfig config) = 0;
  // The page's pause and today's nags, whenever they change: the command line's
  // `--status` answers from the last report.
  virtual void reportStatus(const PageStatus& status) = 0;
  // What the desktop asks of programs, for the page's defaults.
  virtual DesktopPreferences desktopPreferences() = 0;

  // The page's durable store: what it holds at start, and a write that answers no
  // error only once the values are on disk.
  virtual std::variant<StoreLoad, std::string> loadStore() = 0;
  virtual std::optional<std::string> storeValues(const StoreChanges& changes) = 0;

  // Event subscription for the page; ids are the page's handle to unsubscribe.
  virtual std::uint64_t listen(const std::string& event) = 0;
  virtual void unlisten(const std::string& event, std::uint64_t id) = 0;

  // The native open-file dialog. `done` gets the chosen path, null when the user
  // cancelled, or the error; a dialog that cannot be opened may answer at once.
  virtual void openFileDialog(OpenDialogArgs args, ReplySink done) = 0;

  // Starting with the session: the state as it is on disk now (or why it cannot
  // be read), and switching it.
  virtual std::variant<bool, std::string> autostartEnabled() = 0;
  virtual std::optional<std::string> setAutostart(bool enabled) = 0;
};

}  // namespace bonko
