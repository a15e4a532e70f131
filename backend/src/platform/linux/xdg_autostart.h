#pragma once

#include <filesystem>
#include <string>

#include "platform/autostart.h"

namespace bonko {

// An XDG autostart entry: <config home>/autostart/<application id>.desktop,
// which every freedesktop session (GNOME, KDE, Xfce, wlroots-based ones with a
// session starter) runs at log-in. Written as a file of its own, never a link to
// the installed desktop file: the entry carries --minimized and must stay valid
// whatever happens to the installed copy.
class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(const std::filesystem::path& configHome, AutostartProgram program);

  std::variant<bool, std::string> isEnabled() override;
  std::optional<std::string> setEnabled(bool enabled) override;

  const std::filesystem::path& entryPath() const { return entry_; }

 private:
  std::optional<std::string> write();
  std::optional<std::string> remove();

  std::filesystem::path entry_;
  AutostartProgram program_;
};

// The program file a process runs, read from its /proc/<pid>/exe link; empty
// when it cannot be read. A program replaced while it runs (an upgrade) is named
// "<path> (deleted)" there: the file installed at <path> now is the one to start.
std::filesystem::path programFileFromLink(const std::filesystem::path& exeLink);

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::filesystem::path xdgConfigHome();

}  // namespace bonko
