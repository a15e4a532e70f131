#include "platform/win32/session_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
// Needs windows.h, which the header above brings.
#include <wtsapi32.h>

namespace bonko {
namespace {

using namespace std::chrono_literals;

using Message = std::pair<UINT, WPARAM>;

Message session(WPARAM event) { return {WM_WTSSESSION_CHANGE, event}; }
Message power(WPARAM event) { return {WM_POWERBROADCAST, event}; }

struct SequenceCase {
  std::string name;
  std::vector<Message> messages;
  bool locked;
  bool disconnected;
  std::uint32_t wakeCount;
};

class SessionMessages : public testing::TestWithParam<SequenceCase> {};

TEST_P(SessionMessages, FollowTheLockTheConnectionAndEveryResume) {
  const SequenceCase& c = GetParam();
  SessionState state;
  for (const auto& [message, wParam] : c.messages) {
    EXPECT_TRUE(applySessionMessage(state, message, wParam));
  }
  EXPECT_EQ(state.locked, c.locked);
  EXPECT_EQ(state.disconnected, c.disconnected);
  EXPECT_EQ(state.wakeCount, c.wakeCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionMessages,
    testing::Values(
        SequenceCase{"Locked", {session(WTS_SESSION_LOCK)}, true, false, 0},
        SequenceCase{"LockedThenUnlocked",
                     {session(WTS_SESSION_LOCK), session(WTS_SESSION_UNLOCK)},
                     false,
                     false,
                     0},
        SequenceCase{"AnotherUserTakesTheConsole",
                     {session(WTS_SESSION_LOCK), session(WTS_CONSOLE_DISCONNECT)},
                     true,
                     true,
                     0},
        SequenceCase{"SwitchedBackAndUnlocked",
                     {session(WTS_SESSION_LOCK), session(WTS_CONSOLE_DISCONNECT),
                      session(WTS_CONSOLE_CONNECT), session(WTS_SESSION_UNLOCK)},
                     false,
                     false,
                     0},
        SequenceCase{"RemoteLinkDropped", {session(WTS_REMOTE_DISCONNECT)}, false, true, 0},
        SequenceCase{"TakenOverRemotelyStillLocked",
                     {session(WTS_SESSION_LOCK), session(WTS_CONSOLE_DISCONNECT),
                      session(WTS_REMOTE_CONNECT)},
                     true,
                     false,
                     0},
        SequenceCase{"LogOnAndRemoteControlChangeNothing",
                     {session(WTS_SESSION_LOGON), session(WTS_SESSION_REMOTE_CONTROL),
                      session(WTS_SESSION_LOGOFF)},
                     false,
                     false,
                     0},
        SequenceCase{"ResumedByItself", {power(PBT_APMRESUMEAUTOMATIC)}, false, false, 1},
        SequenceCase{"ResumedByTheUser",
                     {power(PBT_APMRESUMEAUTOMATIC), power(PBT_APMRESUMESUSPEND)},
                     false,
                     false,
                     2},
        SequenceCase{
            "GoingToSleepAndPowerChanges",
            {power(PBT_APMSUSPEND), power(PBT_APMPOWERSTATUSCHANGE), power(PBT_POWERSETTINGCHANGE)},
            false,
            false,
            0}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(SessionMessages, OtherMessagesLeaveTheStateAlone) {
  SessionState state{.locked = true, .disconnected = false, .wakeCount = 3};
  for (const UINT message : {UINT{WM_DEVICECHANGE}, UINT{WM_TIMER}, UINT{WM_SETTINGCHANGE}}) {
    EXPECT_FALSE(applySessionMessage(state, message, WTS_SESSION_UNLOCK));
    EXPECT_FALSE(applySessionMessage(state, message, PBT_APMRESUMEAUTOMATIC));
  }
  EXPECT_TRUE(state.locked);
  EXPECT_EQ(state.wakeCount, 3U);
}

// A WTSINFOEXW as the session service writes it: the level, then (aligned for
// the times further on) the session id, its connection state and its flags.
std::vector<unsigned char> infoEx(DWORD level, WTS_CONNECTSTATE_CLASS connection, LONG flags,
                                  std::size_t size = 8 + 4 + 4 + 4 + 2 * (33 + 21 + 18) + 4 +
                                                     5 * 8 + 6 * 4) {
  std::vector<unsigned char> bytes(std::max<std::size_t>(size, 20), 0xAB);
  const ULONG sessionId = 1;
  std::memcpy(bytes.data(), &level, sizeof(level));
  std::memcpy(bytes.data() + 8, &sessionId, sizeof(sessionId));
  std::memcpy(bytes.data() + 12, &connection, sizeof(connection));
  std::memcpy(bytes.data() + 16, &flags, sizeof(flags));
  bytes.resize(size);
  return bytes;
}

struct InfoCase {
  std::string name;
  std::vector<unsigned char> bytes;
  std::optional<std::pair<bool, bool>> lockedAndDisconnected;
};

class SessionInfoEx : public testing::TestWithParam<InfoCase> {};

TEST_P(SessionInfoEx, GivesTheLockAndTheConnectionOfALevelOneAnswer) {
  const InfoCase& c = GetParam();
  const auto state = sessionStateFromInfoEx(c.bytes.data(), c.bytes.size());
  ASSERT_EQ(state.has_value(), c.lockedAndDisconnected.has_value());
  if (!state) return;
  EXPECT_EQ(state->locked, c.lockedAndDisconnected->first);
  EXPECT_EQ(state->disconnected, c.lockedAndDisconnected->second);
  EXPECT_EQ(state->wakeCount, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionInfoEx,
    testing::Values(
        InfoCase{"ActiveUnlocked", infoEx(1, WTSActive, 1), std::pair(false, false)},
        InfoCase{"ActiveLocked", infoEx(1, WTSActive, 0), std::pair(true, false)},
        InfoCase{"LockUnknown", infoEx(1, WTSActive, -1), std::pair(false, false)},
        InfoCase{"DisconnectedLocked", infoEx(1, WTSDisconnected, 0), std::pair(true, true)},
        InfoCase{"ConnectedWithoutUser", infoEx(1, WTSConnected, 1), std::pair(false, false)},
        InfoCase{"JustTheFlags", infoEx(1, WTSActive, 0, 20), std::pair(true, false)},
        InfoCase{"CutBeforeTheFlags", infoEx(1, WTSActive, 0, 19), std::nullopt},
        InfoCase{"LevelTwo", infoEx(2, WTSActive, 0), std::nullopt},
        InfoCase{"Nothing", {}, std::nullopt}),
    [](const testing::TestParamInfo<InfoCase>& info) { return info.param.name; });

// The session service as a test sees it: a subscription it may refuse, and a
// state it reports at the start.
struct FakeSession {
  bool accepts = true;
  std::optional<SessionState> start;
  int subscribed = 0;
  int unsubscribed = 0;
  bool windowAliveAtUnsubscribe = false;
  QuestionPace::Clock::time_point now{};

  SessionWatchSystem system() {
    return SessionWatchSystem{
        .initialState = [this] { return start; },
        .subscribe =
            [this](HWND window) {
              EXPECT_TRUE(IsWindow(window));
              if (accepts) ++subscribed;
              return accepts;
            },
        .unsubscribe =
            [this](HWND window) {
              ++unsubscribed;
              windowAliveAtUnsubscribe = IsWindow(window) != FALSE;
            },
    };
  }
  QuestionPace::Now clock() {
    return [this] { return now; };
  }
};

TEST(Win32SessionWindow, ItsWindowHearsLockUnlockAndResumeMessages) {
  FakeSession fake{.start = SessionState{.locked = true}};
  auto source = Win32SessionWindow::create(fake.system(), fake.clock());
  ASSERT_NE(source, nullptr);
  const HWND window = source->window();
  const PresenceSwitches nothingWanted{.quietDuringCalls = false,
                                       .quietDuringPresentations = false};

  // Lock and sleep count whatever the switches say.
  EXPECT_TRUE(source->current(nothingWanted).screenLocked) << "locked at the start";

  const struct {
    UINT message;
    WPARAM wParam;
    bool locked;
    std::uint32_t wakeCount;
  } steps[] = {
      {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, false, 0},
      {WM_POWERBROADCAST, PBT_APMSUSPEND, false, 0},
      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, false, 1},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, true, 1},
      {WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, true, 1},
      {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, true, 1},
      {WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, false, 1},
      {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, false, 2},
  };
  for (const auto& step : steps) {
    SendMessageW(window, step.message, step.wParam, 0);
    const PresenceSignals presence = source->current(PresenceSwitches{});
    EXPECT_EQ(presence.screenLocked, step.locked) << step.message << " " << step.wParam;
    EXPECT_EQ(presence.wakeCount, step.wakeCount) << step.message << " " << step.wParam;
    EXPECT_FALSE(presence.idleInhibited || presence.fullscreenFocused ||
                 presence.otherAppRecording);
  }

  EXPECT_EQ(fake.subscribed, 1);
  source.reset();
  EXPECT_EQ(fake.unsubscribed, 1);
  EXPECT_TRUE(fake.windowAliveAtUnsubscribe) << "unsubscribed before the window went";
  EXPECT_FALSE(IsWindow(window));
}

TEST(Win32SessionWindow, ARefusedSubscriptionIsAskedAgainOnceASecond) {
  FakeSession fake{.accepts = false, .start = SessionState{.locked = true}};
  auto source = Win32SessionWindow::create(fake.system(), fake.clock());
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->subscribed());
  // Without notifications a lock could never be seen to end: unlocked meanwhile.
  EXPECT_FALSE(source->current(PresenceSwitches{}).screenLocked);

  fake.accepts = true;
  fake.now += 999ms;
  EXPECT_FALSE(source->current(PresenceSwitches{}).screenLocked);
  EXPECT_EQ(fake.subscribed, 0);

  fake.now += 1ms;
  EXPECT_TRUE(source->current(PresenceSwitches{}).screenLocked) << "the state read on subscribing";
  EXPECT_TRUE(source->subscribed());
  EXPECT_EQ(fake.subscribed, 1);

  fake.now += 10s;
  source->current(PresenceSwitches{});
  EXPECT_EQ(fake.subscribed, 1) << "subscribed once only";

  source.reset();
  EXPECT_EQ(fake.unsubscribed, 1);
}

TEST(Win32SessionWindow, AStartTheSystemCannotTellIsUnlocked) {
  FakeSession fake{.start = std::nullopt};
  auto source = Win32SessionWindow::create(fake.system(), fake.clock());
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->current(PresenceSwitches{}).screenLocked);
  fake.start = SessionState{.disconnected = true};
  auto second = Win32SessionWindow::create(fake.system(), fake.clock());
  ASSERT_NE(second, nullptr) << "two watches in one process";
  EXPECT_TRUE(second->current(PresenceSwitches{}).screenLocked);
  EXPECT_FALSE(source->current(PresenceSwitches{}).screenLocked);
}

// Dispatches this thread's messages until `done` or a generous deadline.
template <typename Done>
bool pumpUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  return true;
}

TEST(Win32SessionWindow, TheSystemsWatchIsAHiddenTopLevelWindowThatHearsBroadcasts) {
  auto source = Win32SessionWindow::create();
  ASSERT_NE(source, nullptr);
  const HWND window = source->window();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  wchar_t className[64] = {};
  ASSERT_GT(GetClassNameW(window, className, 64), 0);
  EXPECT_EQ(std::wstring(className), kSessionWatchClassName);

  // A test session nobody locked.
  const PresenceSignals start = source->current(PresenceSwitches{});
  EXPECT_FALSE(start.screenLocked);
  EXPECT_EQ(start.wakeCount, 0U);

  // What the system does on resume: a message to every top-level window.
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
  EXPECT_TRUE(pumpUntil([&] { return source->current(PresenceSwitches{}).wakeCount == 1; }));
}

}  // namespace
}  // namespace bonko
