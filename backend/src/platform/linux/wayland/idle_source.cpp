#include "platform/linux/wayland/idle_source.h"

#include <poll.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/linux/wayland/idle_notification_clock.h"
#include "platform/linux/wayland/wayland_handles.h"

namespace bonko {
namespace {

using Clock = IdleNotificationClock::Clock;

// Short, so the idle time counts from about the last input, as the X server's
// counter does. A pause of this long costs the compositor one event and its end
// another; nothing is sent while the user types on.
constexpr std::chrono::milliseconds kNotificationTimeout{1000};

// The globals are asked for at start-up and read on the first question. A
// compositor that has not listed them by then is given this long (the bus
// questions of the other sources wait as long), once.
constexpr std::chrono::milliseconds kSetupWait{250};

class WaylandIdleSource final : public IdleSource {
 public:
  explicit WaylandIdleSource(WaylandPtr<wl_display> display) : display_(std::move(display)) {
    registry_.reset(wl_display_get_registry(display_.get()));
    sync_.reset(wl_display_sync(display_.get()));
    if (!registry_ || !sync_) {
      state_ = State::Unusable;
      close();
      return;
    }
    wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
    wl_callback_add_listener(sync_.get(), &kSyncListener, this);
    wl_display_flush(display_.get());
    watchSocket();
  }

  WaylandIdleSource(const WaylandIdleSource&) = delete;
  WaylandIdleSource& operator=(const WaylandIdleSource&) = delete;

  std::optional<std::uint64_t> idleMilliseconds() override {
    if (state_ == State::Unusable) return std::nullopt;
    readEvents(std::chrono::milliseconds(0));
    if (state_ == State::Listing) {
      const auto deadline = Clock::now() + kSetupWait;
      for (auto now = Clock::now(); state_ == State::Listing && now < deadline;
           now = Clock::now()) {
        readEvents(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      }
      // A compositor this slow is taken as having no idle notification.
      if (state_ == State::Listing) {
        state_ = State::Unusable;
        close();
      }
    }
    if (state_ != State::Watching) return std::nullopt;
    return clock_.idleMilliseconds(Clock::now());
  }

 private:
  enum class State { Listing, Watching, Unusable };

  // Events are read as they arrive where an event loop runs here (so "idle" is
  // timed by its arrival, and a compositor never finds this client's queue full
  // however long nobody asks), and in any case each time the idle time is asked.
  void watchSocket() {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { readEvents(std::chrono::milliseconds(0)); });
  }

  // Reads and handles what the compositor sent, waiting at most `wait` for it.
  // A connection that fails, or that turns out to have nothing to offer, is
  // closed for good.
  void readEvents(std::chrono::milliseconds wait) {
    if (!display_) return;
    if (!dispatch(wait)) state_ = State::Unusable;
    if (state_ == State::Unusable) close();
  }

  bool dispatch(std::chrono::milliseconds wait) {
    wl_display* display = display_.get();
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    pollfd socket{.fd = wl_display_get_fd(display), .events = POLLIN, .revents = 0};
    const int ready = poll(&socket, 1, static_cast<int>(wait.count()));
    if (ready > 0) {
      if (wl_display_read_events(display) < 0) return false;
    } else {
      wl_display_cancel_read(display);
      if (ready < 0 && errno != EINTR) return false;
    }
    return wl_display_dispatch_pending(display) >= 0;
  }

  // Called from the event handlers, which run inside the library's dispatch:
  // the objects are let go once it has returned.
  void giveUp() { state_ = State::Unusable; }

  // Nothing more to learn here: the connection is closed and the chooser moves
  // on. The socket watch is only switched off (it may be the one calling), as a
  // socket that hung up would wake the event loop endlessly.
  void close() {
    if (notifier_) notifier_->setEnabled(false);
    notification_.reset();
    notifier_object_.reset();
    seat_.reset();
    sync_.reset();
    registry_.reset();
    display_.reset();
  }

  void onGlobal(std::uint32_t name, const char* interface) {
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
      seat_.reset(
          static_cast<wl_seat*>(wl_registry_bind(registry_.get(), name, &wl_seat_interface, 1)));
      seatName_ = name;
    } else if (!notifier_object_ &&
               std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
      notifier_object_.reset(static_cast<ext_idle_notifier_v1*>(
          wl_registry_bind(registry_.get(), name, &ext_idle_notifier_v1_interface, 1)));
      notifierName_ = name;
    }
  }

  void onGlobalRemoved(std::uint32_t name) {
    if ((seat_ && name == seatName_) || (notifier_object_ && name == notifierName_)) giveUp();
  }

  // The sync answered: every global there was at start-up has been listed.
  void onListed() {
    sync_.reset();
    if (state_ == State::Unusable) return;
    if (!seat_ || !notifier_object_) return giveUp();
    notification_.reset(ext_idle_notifier_v1_get_idle_notification(
        notifier_object_.get(), static_cast<std::uint32_t>(kNotificationTimeout.count()),
        seat_.get()));
    if (!notification_) return giveUp();
    ext_idle_notification_v1_add_listener(notification_.get(), &kNotificationListener, this);
    wl_display_flush(display_.get());
    state_ = State::Watching;
  }

  static void onGlobalEvent(void* data, wl_registry*, std::uint32_t name, const char* interface,
                            std::uint32_t) {
    static_cast<WaylandIdleSource*>(data)->onGlobal(name, interface);
  }
  static void onGlobalRemoveEvent(void* data, wl_registry*, std::uint32_t name) {
    static_cast<WaylandIdleSource*>(data)->onGlobalRemoved(name);
  }
  static void onSyncDone(void* data, wl_callback*, std::uint32_t) {
    static_cast<WaylandIdleSource*>(data)->onListed();
  }
  static void onIdled(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->clock_.idled(Clock::now());
  }
  static void onResumed(void* data, ext_idle_notification_v1*) {
    static_cast<WaylandIdleSource*>(data)->clock_.resumed();
  }

  static const wl_registry_listener kRegistryListener;
  static const wl_callback_listener kSyncListener;
  static const ext_idle_notification_v1_listener kNotificationListener;

  // The connection first: everything below lives on it and goes before it.
  WaylandPtr<wl_display> display_;
  std::unique_ptr<QSocketNotifier> notifier_;
  WaylandPtr<wl_registry> registry_;
  WaylandPtr<wl_callback> sync_;
  WaylandPtr<wl_seat> seat_;
  std::uint32_t seatName_ = 0;
  WaylandPtr<ext_idle_notifier_v1> notifier_object_;
  std::uint32_t notifierName_ = 0;
  WaylandPtr<ext_idle_notification_v1> notification_;
  IdleNotificationClock clock_{kNotificationTimeout};
  State state_ = State::Listing;
};

const wl_registry_listener WaylandIdleSource::kRegistryListener{
    .global = &WaylandIdleSource::onGlobalEvent,
    .global_remove = &WaylandIdleSource::onGlobalRemoveEvent,
};
const wl_callback_listener WaylandIdleSource::kSyncListener{.done = &WaylandIdleSource::onSyncDone};
const ext_idle_notification_v1_listener WaylandIdleSource::kNotificationListener{
    .idled = &WaylandIdleSource::onIdled,
    .resumed = &WaylandIdleSource::onResumed,
};

}  // namespace

std::unique_ptr<IdleSource> makeWaylandIdleSource() {
  // A socket handed over in WAYLAND_SOCKET belongs to the toolkit, and
  // connecting would take it away.
  if (std::getenv("WAYLAND_SOCKET")) return nullptr;
  WaylandPtr<wl_display> display(wl_display_connect(nullptr));
  if (!display) return nullptr;
  return std::make_unique<WaylandIdleSource>(std::move(display));
}

}  // namespace bonko
