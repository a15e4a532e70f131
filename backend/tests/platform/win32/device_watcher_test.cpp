/*
 * Tests the hidden window through which Windows reports device changes. A listener is created,
 * given a callback by attach, and sent messages directly; the tests compare the callback count and
 * the returned result with the default handling's. Others inspect the registered class, the
 * creation request and the user data slot. Near the end the listener runs its loop on a thread of
 * its own, where run takes both the callback and the stop token.
 */
#include "platform/win32/device_watcher.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace bonko {
namespace {

struct MessageCase {
  std::string name;
  WPARAM wParam;
  bool triggers;
};

class DeviceChangeMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(DeviceChangeMessage, ReachesTheCallbackOnlyForArrivalRemovalAndTreeChanges) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  int calls = 0;
  listener->attach([&calls] { ++calls; });

  const MessageCase& c = GetParam();
  // The window belongs to this thread, so SendMessageW calls its procedure directly and returns
  // when it is done. No message loop is needed and the count can be checked at once.
  const LRESULT result = SendMessageW(listener->window(), WM_DEVICECHANGE, c.wParam, 0);
  EXPECT_EQ(calls, c.triggers ? 1 : 0);
  // The answer is the default handling's, acted upon or not.
  EXPECT_EQ(result, DefWindowProcW(listener->window(), WM_DEVICECHANGE, c.wParam, 0));
}

// The accepted codes are not a range: 0x8000 and 0x8004 trigger, while 0x8001 and 0x8003 between
// them do not.
INSTANTIATE_TEST_SUITE_P(WParams, DeviceChangeMessage,
                         testing::Values(MessageCase{"DevNodesChanged", 0x0007, true},
                                         MessageCase{"DeviceArrival", 0x8000, true},
                                         MessageCase{"DeviceRemoveComplete", 0x8004, true},
                                         MessageCase{"DeviceQueryRemove", 0x8001, false},
                                         MessageCase{"DeviceRemovePending", 0x8003, false},
                                         MessageCase{"ConfigChanged", 0x0018, false},
                                         MessageCase{"QueryChangeConfig", 0x0017, false},
                                         MessageCase{"CustomEvent", 0x8006, false}),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           return info.param.name;
                         });

TEST(Win32DeviceWatcher, RegistersTheClassAndAHiddenTopLevelWindow) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  const HWND window = listener->window();
  ASSERT_TRUE(IsWindow(window));

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"BonkoUsbListener", &windowClass));
  // 80 bytes is the size in a 64-bit build; with 32-bit pointers the structure is smaller and this
  // check fails.
  EXPECT_EQ(sizeof(WNDCLASSEXW), 80U);
  EXPECT_EQ(windowClass.style, 0U);
  EXPECT_NE(windowClass.lpfnWndProc, nullptr);
  EXPECT_EQ(windowClass.cbClsExtra, 0);
  EXPECT_EQ(windowClass.cbWndExtra, 0);
  EXPECT_EQ(windowClass.hIcon, nullptr);
  EXPECT_EQ(windowClass.hCursor, nullptr);
  EXPECT_EQ(windowClass.hbrBackground, nullptr);
  EXPECT_EQ(windowClass.lpszMenuName, nullptr);

  wchar_t className[64] = {};
  ASSERT_GT(GetClassNameW(window, className, 64), 0);
  EXPECT_EQ(std::wstring(className), L"BonkoUsbListener");
  EXPECT_EQ(GetWindowTextLengthW(window), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  // Top-level, so it hears broadcasts: its parent is the desktop, not the
  // message-only root.
  EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow());
  // An owner is separate from a parent, so the check above would not reveal one.
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
}

// What CreateWindowExW was asked for, as a computer-based-training hook sees it
// before the system adjusts anything (a captioned top-level window is widened to
// its minimum tracking size).
struct CreationSeen {
  bool seen = false;
  CREATESTRUCTW request{};
  std::wstring className;
};
// A hook procedure receives no pointer of the caller's, so the test hands over its record here.
// The hook runs on the thread that creates the window, which is why a thread-local variable
// reaches it.
thread_local CreationSeen* creationSeen = nullptr;

LRESULT CALLBACK recordCreation(int code, WPARAM wParam, LPARAM lParam) {
  // Only the first creation is kept, so a further window made while the hook is in place cannot
  // overwrite the record.
  if (code == HCBT_CREATEWND && creationSeen && !creationSeen->seen) {
    const CREATESTRUCTW& request = *reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
    creationSeen->seen = true;
    creationSeen->request = request;
    // A class may be given as an atom packed into the pointer, which must not be read as text. A
    // real string is copied because the pointer in the request need not outlive this call.
    if (!IS_INTRESOURCE(request.lpszClass)) creationSeen->className = request.lpszClass;
  }
  // For this event a nonzero answer would prevent the window from being created, so the next
  // hook's answer is passed on rather than one made up here.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(Win32DeviceWatcher, AsksForAZeroSizeWindowWithNoNameParentMenuOrParameter) {
  CreationSeen seen;
  creationSeen = &seen;
  // With no module and the current thread's id, the hook sees this thread's windows and no others.
  HHOOK hook = SetWindowsHookExW(WH_CBT, recordCreation, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  auto listener = Win32DeviceWatcher::create();
  // The hook and the pointer are taken back before the next assertion, which may leave the test
  // and end the life of seen.
  UnhookWindowsHookEx(hook);
  creationSeen = nullptr;
  ASSERT_NE(listener, nullptr);

  ASSERT_TRUE(seen.seen);
  const CREATESTRUCTW& r = seen.request;
  EXPECT_EQ(seen.className, L"BonkoUsbListener");
  EXPECT_EQ(r.lpszName, nullptr);
  EXPECT_EQ(r.dwExStyle, 0U);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.cy, 0);
  EXPECT_EQ(r.hwndParent, nullptr);
  EXPECT_EQ(r.hMenu, nullptr);
  EXPECT_EQ(r.hInstance, GetModuleHandleW(nullptr));
  EXPECT_EQ(r.lpCreateParams, nullptr);
}

TEST(Win32DeviceWatcher, TheCallbackCellSitsInTheUserDataSlot) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  // The slot is zero until attach fills it; that is how a window without a callback can be told
  // from one with it.
  EXPECT_EQ(GetWindowLongPtrW(listener->window(), GWLP_USERDATA), 0);
  listener->attach([] {});
  EXPECT_NE(GetWindowLongPtrW(listener->window(), GWLP_USERDATA), 0);
}

TEST(Win32DeviceWatcher, AMessageBeforeTheCallbackIsAttachedGetsDefaultHandlingOnly) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  const HWND window = listener->window();
  // Creation and attach are separate steps, so a broadcast can arrive between them, when there is
  // nothing to call yet.
  const LRESULT early = SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(early, DefWindowProcW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0));

  int calls = 0;
  listener->attach([&calls] { ++calls; });
  EXPECT_EQ(calls, 0) << "the early message must not be replayed";
  SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(calls, 1);
}

TEST(Win32DeviceWatcher, OtherMessagesGetTheDefaultHandlingAndItsResult) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  int calls = 0;
  listener->attach([&calls] { ++calls; });
  const HWND window = listener->window();
  // The default handling stores a window text and answers its length: proof that
  // it ran and that its answer came back.
  EXPECT_TRUE(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"bonko")));
  EXPECT_EQ(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 5);
  // The device-change code on another message is nothing.
  SendMessageW(window, WM_USER, DBT_DEVICEARRIVAL, 0);
  EXPECT_EQ(calls, 0);
}

TEST(Win32DeviceWatcher, RegistersForDeviceInterfaceNotifications) {
  auto listener = Win32DeviceWatcher::create();
  ASSERT_NE(listener, nullptr);
  // The call needs a window that exists, but neither a callback nor a running loop.
  EXPECT_TRUE(listener->registerForDeviceNotifications()) << "error " << GetLastError();
}

// The whole thread as the program runs it: created and looping on a thread of its
// own, reached by a message sent from another thread and by a system-wide
// broadcast, and ended by a stop request.
TEST(Win32DeviceWatcher, RunsItsLoopOnItsOwnThreadUntilStopped) {
  std::promise<HWND> created;
  std::atomic<int> calls{0};
  std::jthread listenerThread([&](std::stop_token stop) {
    auto listener = Win32DeviceWatcher::create();
    // The window is created on the thread that will run the loop, because Windows delivers a
    // window's messages to its creating thread. The value is set even when creation fails, so the
    // waiting test gets null instead of blocking.
    created.set_value(listener ? listener->window() : nullptr);
    if (listener) listener->run([&calls] { ++calls; }, stop);
  });
  const HWND window = created.get_future().get();
  ASSERT_NE(window, nullptr);

  // Sent across threads, this returns after the other thread's loop has let the procedure handle
  // it, so the count needs no waiting.
  SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  EXPECT_EQ(calls.load(), 1);

  DWORD_PTR ignored = 0;
  // A broadcast waits on other programs' windows too; the flag and the limit of 10 seconds for a
  // window keep a stuck one from holding up the test for good.
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG,
                      10'000, &ignored);
  EXPECT_EQ(calls.load(), 2) << "a top-level window hears the broadcast";

  listenerThread.request_stop();
  listenerThread.join();
  // A window cannot outlive the thread that created it, and join has made sure that thread is
  // over.
  EXPECT_FALSE(IsWindow(window));
}

TEST(Win32DeviceWatcher, TheSystemWatcherIsTheListener) {
  auto watcher = makeDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  // The factory returns the general interface, so the cast is what shows which class is behind it.
  EXPECT_NE(dynamic_cast<Win32DeviceWatcher*>(watcher.get()), nullptr);
}

}  // namespace
}  // namespace bonko
