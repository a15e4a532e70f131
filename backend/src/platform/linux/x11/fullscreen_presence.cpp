#include "platform/linux/x11/fullscreen_presence.h"

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>

namespace bonko {
namespace {

using Clock = std::chrono::steady_clock;

// The page asks about once a second; a little short of that, so that a tick
// that comes late does not make the answer two seconds old.
constexpr auto kLookEvery = std::chrono::milliseconds(900);

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeDeleter {
  void operator()(void* data) const { std::free(data); }
};
template <class Reply>
using ReplyHandle = std::unique_ptr<Reply, FreeDeleter>;

// The client library rather than Xlib: a window that is gone by the time it is
// read (the active one just closed) comes back as an error value here, where
// Xlib would hand it to a process-wide handler whose default ends the program.
class X11FullscreenPresence final : public PresenceSource {
 public:
  PresenceSignals current(const PresenceSwitches& wanted) override {
    if (!wanted.quietDuringPresentations) return {};
    const Clock::time_point now = Clock::now();
    if (!lastLook_ || now - *lastLook_ >= kLookEvery) {
      lastLook_ = now;
      fullscreenFocused_ = look();
    }
    PresenceSignals presence;
    presence.fullscreenFocused = fullscreenFocused_;
    return presence;
  }

 private:
  bool look() {
    if (!connection_ && !triedToConnect_) connect();
    if (!connection_ || xcb_connection_has_error(connection_.get())) return false;
    const std::optional<xcb_window_t> active = activeWindow();
    return active && *active != XCB_WINDOW_NONE && isFullscreen(*active);
  }

  // Once: a session without a display stays without one.
  void connect() {
    triedToConnect_ = true;
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get())) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int skip = 0; skip < screenNumber && screens.rem > 0; ++skip) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    root_ = screens.data->root;

    // Made if missing: a window manager that starts later uses the same atoms.
    constexpr std::array<std::string_view, 3> kNames = {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE",
                                                        "_NET_WM_STATE_FULLSCREEN"};
    std::array<xcb_intern_atom_cookie_t, 3> cookies{};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      cookies[i] = xcb_intern_atom(connection.get(), 0,
                                   static_cast<std::uint16_t>(kNames[i].size()), kNames[i].data());
    }
    std::array<xcb_atom_t, 3> atoms{};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      const ReplyHandle<xcb_intern_atom_reply_t> reply(
          xcb_intern_atom_reply(connection.get(), cookies[i], nullptr));
      if (!reply) return;
      atoms[i] = reply->atom;
    }
    activeWindowAtom_ = atoms[0];
    stateAtom_ = atoms[1];
    fullscreenAtom_ = atoms[2];
    connection_ = std::move(connection);
  }

  // Hands `use` the property's 32-bit values; nothing when it is missing, of another type,
  // or its window is gone.
  template <class Use>
  void readProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                    std::uint32_t maxValues, Use use) {
    xcb_generic_error_t* error = nullptr;
    const ReplyHandle<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_.get(),
        xcb_get_property(connection_.get(), 0, window, property, type, 0, maxValues), &error));
    const ReplyHandle<xcb_generic_error_t> errorHolder(error);
    if (!reply || reply->type != type || reply->format != 32) return;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    use(std::span(values, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) /
                              sizeof(std::uint32_t)));
  }

  std::optional<xcb_window_t> activeWindow() {
    std::optional<xcb_window_t> window;
    readProperty(root_, activeWindowAtom_, XCB_ATOM_WINDOW, 1,
                 [&](std::span<const std::uint32_t> values) {
                   if (!values.empty()) window = values.front();
                 });
    return window;
  }

  bool isFullscreen(xcb_window_t window) {
    bool fullscreen = false;
    // A window has a handful of states; 64 is far more than any sets at once.
    readProperty(window, stateAtom_, XCB_ATOM_ATOM, 64, [&](std::span<const std::uint32_t> values) {
      for (const std::uint32_t atom : values) fullscreen = fullscreen || atom == fullscreenAtom_;
    });
    return fullscreen;
  }

  Connection connection_;
  bool triedToConnect_ = false;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t activeWindowAtom_ = XCB_ATOM_NONE;
  xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
  xcb_atom_t fullscreenAtom_ = XCB_ATOM_NONE;
  std::optional<Clock::time_point> lastLook_;
  bool fullscreenFocused_ = false;
};

}  // namespace

std::unique_ptr<PresenceSource> makeX11FullscreenPresenceSource() {
  return std::make_unique<X11FullscreenPresence>();
}

}  // namespace bonko
