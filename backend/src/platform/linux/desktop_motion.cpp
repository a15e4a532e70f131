// What the desktop says of animations: KDE keeps it in its configuration files,
// GNOME (and the desktops built on its settings) in GSettings.
#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/motion_setting.h"
#include "platform/platform.h"

namespace bonko {
namespace {

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Without GNOME's schemas installed the key does not exist and nothing is
// said: asking GSettings for a schema it does not know would end the program.
std::optional<bool> gnomeAnimationsOff() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();  // not owned
  if (!source) return std::nullopt;
  const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
      g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE));
  if (!schema || !g_settings_schema_has_key(schema.get(), "enable-animations")) {
    return std::nullopt;
  }
  const std::unique_ptr<GSettings, ObjectUnref> settings(
      g_settings_new_full(schema.get(), nullptr, nullptr));
  return !g_settings_get_boolean(settings.get(), "enable-animations");
}

// The pipe's ends, each closed once.
class PipeEnd {
 public:
  explicit PipeEnd(int fd) : fd_(fd) {}
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd() { close(); }
  int get() const { return fd_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The child's answer in one byte.
constexpr char kAnimationsOff = '1';
constexpr char kAnimationsOn = '0';
constexpr int kChildAnswerWaitMs = 2000;

// Read in the process itself, GSettings would leave three threads of GLib's
// (its worker, its D-Bus worker, dconf's) and a session bus connection behind
// for the rest of the day. A child forked while the program has one thread
// reads it and ends, in about a millisecond, and leaves nothing.
std::optional<bool> gnomeAnimationsOffFromChild() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  PipeEnd readEnd(fds[0]);
  PipeEnd writeEnd(fds[1]);
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    const std::optional<bool> off = gnomeAnimationsOff();
    if (off) {
      const char answer = *off ? kAnimationsOff : kAnimationsOn;
      [[maybe_unused]] const auto written = ::write(writeEnd.get(), &answer, 1);
    }
    ::_exit(0);
  }
  writeEnd.close();
  char answer = 0;
  pollfd ready{.fd = readEnd.get(), .events = POLLIN, .revents = 0};
  const bool answered =
      ::poll(&ready, 1, kChildAnswerWaitMs) == 1 && ::read(readEnd.get(), &answer, 1) == 1;
  // A child that says nothing in time (a settings store that hangs) is ended.
  if (!answered) ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!answered) return std::nullopt;
  return answer == kAnimationsOff;
}

std::vector<std::filesystem::path> configFolders() {
  std::vector<std::filesystem::path> folders;
  const char* home = std::getenv("XDG_CONFIG_HOME");
  if (home && *home) {
    folders.emplace_back(home);
  } else if (const char* user = std::getenv("HOME"); user && *user) {
    folders.emplace_back(std::filesystem::path(user) / ".config");
  }
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string_view list = dirs && *dirs ? dirs : "/etc/xdg";
  while (!list.empty()) {
    const auto colon = list.find(':');
    if (colon != 0) folders.emplace_back(std::string(list.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return folders;
}

// The user's own file first, then the system's: the first that says wins.
std::optional<bool> kdeAnimationsOffInConfig() {
  for (const auto& folder : configFolders()) {
    std::ifstream file(folder / "kdeglobals", std::ios::binary);
    if (!file) continue;
    std::ostringstream text;
    text << file.rdbuf();
    if (auto off = kdeAnimationsOff(text.str())) return off;
  }
  return std::nullopt;
}

}  // namespace

bool desktopAsksForLessMotion() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  const bool kde = desktops && isKdeDesktop(desktops);
  return (kde ? kdeAnimationsOffInConfig() : gnomeAnimationsOffFromChild()).value_or(false);
}

}  // namespace bonko
