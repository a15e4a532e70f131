#include "platform/win32/idle_source.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

namespace bonko {
namespace {

// Far below the 49.7-day tick wrap, far above any scheduling delay.
constexpr std::uint64_t kJustNowMillis = 60'000;

bool nudgeMouse() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = 1;
  input.mi.dy = 1;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  return SendInput(1, &input, sizeof(input)) == 1;
}

TEST(Win32IdleSource, AnswersFromTheSession) {
  auto source = makeWin32IdleSource();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->idleMilliseconds().has_value());
}

TEST(Win32IdleSource, AnswersSmallValuesRightAfterInput) {
  auto source = makeWin32IdleSource();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(nudgeMouse()) << "SendInput failed: " << GetLastError();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto idle = source->idleMilliseconds();
    ASSERT_TRUE(idle.has_value()) << "round " << round;
    EXPECT_LT(*idle, kJustNowMillis) << "round " << round;
  }
}

TEST(Win32IdleSource, InputBringsTheCountBackDown) {
  auto source = makeWin32IdleSource();
  ASSERT_TRUE(nudgeMouse());

  // Let the count grow well past the time a nudge and a read take.
  std::optional<std::uint64_t> before;
  for (int poll = 0; poll < 200; ++poll) {
    before = source->idleMilliseconds();
    ASSERT_TRUE(before.has_value());
    if (*before >= 1000) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(*before, 1000u) << "the count did not grow without input";

  ASSERT_TRUE(nudgeMouse());
  const auto after = source->idleMilliseconds();
  ASSERT_TRUE(after.has_value());
  EXPECT_LT(*after, *before);
}

}  // namespace
}  // namespace bonko
