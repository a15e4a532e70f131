#pragma once

#include <deque>

#include "core/idle_source.h"

namespace bonko {

// Answers from a script of readings; an exhausted script repeats its last one.
class FakeIdleSource final : public IdleSource {
 public:
  explicit FakeIdleSource(std::deque<std::optional<std::uint64_t>> readings)
      : readings_(std::move(readings)) {}

  std::optional<std::uint64_t> idleMilliseconds() override {
    ++calls;
    if (readings_.size() > 1) {
      auto next = readings_.front();
      readings_.pop_front();
      return next;
    }
    return readings_.empty() ? std::nullopt : readings_.front();
  }

  int calls = 0;

 private:
  std::deque<std::optional<std::uint64_t>> readings_;
};

}  // namespace bonko
