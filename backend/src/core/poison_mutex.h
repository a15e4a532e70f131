#pragma once

#include <exception>
#include <mutex>
#include <utility>

namespace bonko {

// A mutex around a value that remembers when a holder left by an exception: the
// value may then be half-updated, so every later taker is told it is poisoned and
// decides for itself whether to use it.
template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(Guard&&) = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptionsAtEntry_) {
        owner_->poisoned_ = true;
      }
    }

    bool poisoned() const { return poisonedAtEntry_; }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex& owner)
        : owner_(&owner),
          lock_(owner.mutex_),
          exceptionsAtEntry_(std::uncaught_exceptions()),
          poisonedAtEntry_(owner.poisoned_) {}

    PoisonMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptionsAtEntry_;
    bool poisonedAtEntry_;
  };

  explicit PoisonMutex(T value = T{}) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  Guard lock() { return Guard(*this); }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // only touched with mutex_ held
  T value_;
};

inline constexpr const char* kPoisonedLockError = "poisoned lock: another task failed inside";

}  // namespace bonko
