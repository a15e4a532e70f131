#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace bonko {

// Unbounded first-in-first-out channel: any number of senders, one receiver.
// Once the receiver is gone every send fails, so a caller can tell that nobody
// will ever act on what it sends.
namespace channel_detail {
template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  bool receiverAlive = true;
};
}  // namespace channel_detail

inline constexpr const char* kClosedChannelError = "sending on a closed channel";

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> makeChannel();

template <class T>
class Sender {
 public:
  // False when the receiver has been dropped; the value is then discarded.
  bool send(T value) const {
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiverAlive) return false;
      shared_->items.push_back(std::move(value));
    }
    shared_->ready.notify_one();
    return true;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> makeChannel<T>();
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiverAlive = false;
    shared_->items.clear();
  }

  T receive() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return !shared_->items.empty(); });
    return popLocked();
  }

  std::optional<T> receiveFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->ready.wait_for(lock, timeout, [&] { return !shared_->items.empty(); })) {
      return std::nullopt;
    }
    return popLocked();
  }

  std::optional<T> tryReceive() {
    std::lock_guard lock(shared_->mutex);
    if (shared_->items.empty()) return std::nullopt;
    return popLocked();
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> makeChannel<T>();
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  T popLocked() {
    T value = std::move(shared_->items.front());
    shared_->items.pop_front();
    return value;
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> makeChannel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace bonko
