// The window tree, window fields, activation and focus, and messages between threads.
#include <gtest/gtest.h>

#include <atomic>

#include "TestScreens.h"
#include "handset/Errors.h"
#include "handset/Shell.h"
#include "handset/Thread.h"

namespace handset::testing {
namespace {

using WindowTreeTest = WindowTest;

// Exercises the window layer through its public calls, using windows whose procedure copies what
// it receives into the shared Log(). A test builds a small tree, triggers one change, then checks
// return values or the logged messages. The fixture empties the log beforehand, and afterwards
// destroys what is left and drains the queue, so a Log().clear() inside a test is there to drop
// the traffic of its own setup. MessagesOf narrows the log to one window and the wanted codes in
// order of arrival, so comparing its result also catches duplicates.
std::vector<uint32_t> MessagesOf(WindowHandle w, std::initializer_list<uint32_t> wanted) {
  std::vector<uint32_t> out;
  for (const auto& r : Log()) {
    if (r.window != w) continue;
    for (uint32_t m : wanted)
      if (r.message == m) out.push_back(m);
  }
  return out;
}

TEST_F(WindowTreeTest, ChildrenKeepCreationOrderAndAreFoundByIdentifier) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, kUseDefault, kUseDefault, kUseDefault,
                                  kUseDefault, nullptr);
  ASSERT_NE(top, nullptr);
  WindowHandle a = CreateWindow(kStaticClass, u"a", kWsChild | kWsVisible, 0, 0, 10, 10, top, 11);
  WindowHandle b = CreateWindow(kStaticClass, u"b", kWsChild | kWsVisible, 0, 10, 10, 10, top, 12);
  WindowHandle inner = CreateWindow(kStaticClass, u"c", kWsChild | kWsVisible, 1, 1, 5, 5, a, 13);
  EXPECT_EQ(GetWindow(top, kGwChild), a);
  EXPECT_EQ(GetWindow(a, kGwHwndNext), b);
  EXPECT_EQ(GetWindow(b, kGwHwndNext), nullptr);
  EXPECT_EQ(GetDlgItem(top, 12), b);
  EXPECT_EQ(GetDlgItem(top, 13), nullptr) << "GetDlgItem looks at direct children only";
  EXPECT_EQ(GetDlgCtrlID(inner), 13);
  EXPECT_EQ(GetParent(inner), a);

  // The enumeration goes down the whole tree, depth first: inner comes right after its parent a
  // and before a's sibling b. The vector travels through the context argument because the callback
  // captures nothing, and returning true keeps the walk going.
  std::vector<WindowHandle> visited;
  EnumChildWindows(top, [](WindowHandle w, intptr_t ctx) {
    reinterpret_cast<std::vector<WindowHandle>*>(ctx)->push_back(w);
    return true;
  }, reinterpret_cast<intptr_t>(&visited));
  EXPECT_EQ(visited, (std::vector<WindowHandle>{a, inner, b}));

  // Window rectangles are in screen coordinates. The offsets add up through the parents: a lies at
  // 0,0 in top and inner at 1,1 in a, so inner starts one pixel right of and below top's own
  // corner.
  Rect r;
  ASSERT_TRUE(GetWindowRect(inner, &r));
  Rect topRect;
  GetWindowRect(top, &topRect);
  EXPECT_EQ(r.left, topRect.left + 1);
  EXPECT_EQ(r.top, topRect.top + 1);
}

TEST_F(WindowTreeTest, TextIsCutToTheCallersBufferAndNumbersParse) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  WindowHandle e = CreateWindow(kEditClass, u"123456", kWsChild | kWsVisible, 0, 0, 10, 10, top, 5);
  char16_t small[4];
  // The size counts the terminator, so four units hold "123" plus the final zero, and the returned
  // length of 3 leaves the zero out.
  EXPECT_EQ(GetWindowText(e, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"123");
  bool ok = false;
  EXPECT_EQ(GetDlgItemInt(top, 5, &ok, false), 123456u);
  EXPECT_TRUE(ok);
  SetDlgItemText(top, 5, u"12x");
  // Parsing stops at the first character that is not a digit, so "12x" still yields 12.
  EXPECT_EQ(GetDlgItemInt(top, 5, &ok, false), 12u);
  SetDlgItemText(top, 5, u"x");
  // The result 0 is ambiguous by itself; the flag tells a text without a number from a real zero.
  EXPECT_EQ(GetDlgItemInt(top, 5, &ok, false), 0u);
  EXPECT_FALSE(ok);
  SetDlgItemText(top, 5, u"99999999999");
  GetDlgItemInt(top, 5, &ok, false);
  EXPECT_FALSE(ok) << "a number beyond 32 bits is not translated";
}

TEST_F(WindowTreeTest, DestroyTellsParentBeforeChildrenAndInvalidatesHandles) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  WindowHandle child = CreateWindow(u"Recording", u"", kWsChild | kWsVisible, 0, 0, 10, 10, top, 1);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(top));
  std::vector<WindowHandle> order;
  for (const auto& r : Log())
    if (r.message == kWmDestroy) order.push_back(r.window);
  // The parent's procedure gets kWmDestroy before its child's does. Cleanup code in a parent may
  // depend on this order.
  EXPECT_EQ(order, (std::vector<WindowHandle>{top, child}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  // Calls on a dead handle report failure through their return value: a second destroy gives
  // false, a send gives 0 and a post gives false.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(SendMessage(child, kWmGetTextLength), 0);
  EXPECT_FALSE(PostMessage(child, kWmNull));
}

TEST_F(WindowTreeTest, CreateRefusedByProcedureGivesNoWindow) {
  WindowClass c;
  c.className = u"Refuses";
  c.procedure = [](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    // Answering kWmCreate with -1 vetoes the creation, and CreateWindow then hands back null.
    return m == kWmCreate ? -1 : DefWindowProc(w, m, wp, lp);
  };
  RegisterClass(c);
  EXPECT_FALSE(RegisterClass(c)) << "a class name is registered once";
  // The lower-case spelling still finds the class registered as "Refuses", since class names
  // compare without regard to case. The null here therefore comes from the procedure's veto, while
  // the next call fails for want of a class.
  EXPECT_EQ(CreateWindow(u"refuses", u"", kWsVisible, 0, 0, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(u"NoSuchClass", u"", kWsVisible, 0, 0, 1, 1, nullptr), nullptr);
  EXPECT_EQ(CreateWindow(kStaticClass, u"", kWsChild, 0, 0, 1, 1, nullptr), nullptr) << "a child needs a parent";
  // A refused window must not linger in the top-level list either.
  EXPECT_TRUE(TopLevelWindows().empty());
}

TEST_F(WindowTreeTest, ActivationMovesBetweenWindowsAndFocusFollows) {
  WindowHandle first = CreateWindow(u"Recording", u"First", kWsVisible, 0, 0, 100, 100, nullptr);
  WindowHandle list = CreateWindow(kListViewClass, u"", kWsChild | kWsVisible, 0, 0, 10, 10, first, 7);
  // The focus is put on the list before the second window exists, so that first has a focused
  // control to remember when it loses activation.
  SetFocus(list);
  WindowHandle second = CreateWindow(u"Recording", u"Second", kWsVisible, 0, 0, 100, 100, nullptr);
  EXPECT_EQ(GetActiveWindow(), second);
  // The top-level list runs from front to back, and creating a visible window puts it at the
  // front.
  EXPECT_EQ(TopLevelWindows().front(), second);

  // The first window learnt that it went inactive, and the second that it became active.
  bool sawInactive = false, sawActive = false;
  for (const auto& r : Log()) {
    if (r.window == first && r.message == kWmActivate && LowWord(r.wParam) == kWaInactive) sawInactive = true;
    if (r.window == second && r.message == kWmActivate && LowWord(r.wParam) == kWaActive) sawActive = true;
  }
  EXPECT_TRUE(sawInactive);
  EXPECT_TRUE(sawActive);

  // Hiding the active window activates the next one, whose focused control gets the focus back.
  ShowWindow(second, kSwHide);
  EXPECT_EQ(GetActiveWindow(), first);
  // Nothing in the test sets the focus again: the window layer restores it from what first
  // remembered.
  EXPECT_EQ(GetFocus(), list);

  // Minimising sends it behind with the minimised flag, as Back does on the handset.
  ShowWindow(second, kSwShow);
  // Cleared so that the two flags below can come from the minimising alone, not from the earlier
  // hide and show.
  Log().clear();
  ShowWindow(second, kSwMinimize);
  EXPECT_EQ(GetActiveWindow(), first);
  bool minimizedFlag = false, sizeMinimized = false;
  for (const auto& r : Log()) {
    // kWmActivate packs two values into wParam: the low word is the activation state, the high
    // word is non-zero when the window is minimised.
    if (r.window == second && r.message == kWmActivate && HighWord(r.wParam) == 1) minimizedFlag = true;
    if (r.window == second && r.message == kWmSize && r.wParam == kSizeMinimized) sizeMinimized = true;
  }
  EXPECT_TRUE(minimizedFlag);
  EXPECT_TRUE(sizeMinimized);
  // Bringing a minimised window to the foreground also makes it the active one again.
  EXPECT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(WindowTreeTest, FocusChangesAreAnnounced) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  WindowHandle a = CreateWindow(u"Recording", u"", kWsChild | kWsVisible, 0, 0, 10, 10, top, 1);
  WindowHandle b = CreateWindow(u"Recording", u"", kWsChild | kWsVisible, 0, 0, 10, 10, top, 2);
  SetFocus(a);
  // Drops the kWmSetFocus that a received just before; otherwise the exact comparison for a would
  // see two messages.
  Log().clear();
  // SetFocus returns the window that had the focus before the call.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(MessagesOf(a, {kWmKillFocus, kWmSetFocus}), std::vector<uint32_t>{kWmKillFocus});
  EXPECT_EQ(MessagesOf(b, {kWmKillFocus, kWmSetFocus}), std::vector<uint32_t>{kWmSetFocus});
  // The focus falls to no window at all; it does not go back to a, which held it earlier.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr) << "a destroyed window loses the focus";
}

TEST_F(WindowTreeTest, FindWindowMatchesClassWithoutCaseAndTitleExactly) {
  WindowHandle w = CreateWindow(u"Recording", u"Tarvel杀毒", kWsVisible, 0, 0, 100, 100, nullptr);
  EXPECT_EQ(FindWindow(u"RECORDING", u"Tarvel杀毒"), w);
  EXPECT_EQ(FindWindow(u"Recording", u"tarvel杀毒"), nullptr);
  // An empty class name matches any class, which leaves the title alone to decide.
  EXPECT_EQ(FindWindow(u"", u"Tarvel杀毒"), w);
}

// A window of one thread, its messages sent from another: the procedure runs on the
// window's thread, and the sender gets its result.
TEST_F(WindowTreeTest, SendingFromAnotherThreadRunsOnTheWindowsThread) {
  // Static because the procedure is a lambda without captures and could not reach a local
  // variable.
  static std::atomic<ThreadId> ranOn{0};
  WindowClass c;
  c.className = u"ThreadProbe";
  c.procedure = [](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == kWmUser + 1) {
      ranOn = CurrentThreadId();
      return static_cast<intptr_t>(wp * 2);
    }
    return DefWindowProc(w, m, wp, lp);
  };
  RegisterClass(c);
  WindowHandle w = CreateWindow(u"ThreadProbe", u"", kWsVisible, 0, 0, 10, 10, nullptr);
  WindowHandle edit = CreateWindow(kEditClass, u"", kWsChild | kWsVisible, 0, 0, 10, 10, w, 3);
  // This block lives on the test's stack while the worker uses it, so the test must not return
  // before the worker has ended.
  struct Shared {
    WindowHandle w, edit;
    std::atomic<intptr_t> result{0};
    std::atomic<bool> done{false};
    ThreadId ui;
  } shared{w, edit, {0}, {false}, 0};
  // Filled in before the worker starts, because the worker posts to this thread id.
  shared.ui = CurrentThreadId();
  auto worker = Thread::Create([](void* arg) -> uint32_t {
    auto* s = static_cast<Shared*>(arg);
    // The call blocks until the window's thread has run the procedure, which doubles the argument:
    // 21 comes back as 42.
    s->result = SendMessage(s->w, kWmUser + 1, 21, 0);
    SetWindowText(s->edit, u"from the worker");
    // The flag is set before the wake-up message is posted. In the opposite order the loop could
    // wake, still read false and go back to sleep in GetMessage with nothing left to wake it.
    s->done = true;
    PostThreadMessage(s->ui, kWmNull, 0, 0);
    return 0;
  }, &shared);
  ASSERT_NE(worker, nullptr);
  // Messages sent from the worker are handled while this thread is inside GetMessage. If it waited
  // for the worker here instead, both threads would block, each waiting for the other.
  while (!shared.done) {
    Message m;
    if (GetMessage(&m) <= 0) break;
    DispatchMessage(m);
  }
  // Waiting is possible now because the worker has no more sends outstanding; it also ends the
  // worker's use of shared.
  EXPECT_EQ(worker->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(shared.result.load(), 42);
  EXPECT_EQ(ranOn.load(), CurrentThreadId());
  EXPECT_EQ(GetWindowText(edit), u"from the worker");
}

TEST_F(WindowTreeTest, PostedMessagesReachTheProcedureThroughTheLoop) {
  WindowHandle w = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  PostMessage(w, kWmCommand, 40019, 0);
  PostMessage(w, kWmCommand, 40020, 0);
  // The quit request is made last and does not overtake the two posted commands: both reach the
  // procedure before the loop returns the exit code 7.
  PostQuitMessage(7);
  EXPECT_EQ(RunMessageLoop(), 7);
  EXPECT_EQ(Commands(w), (std::vector<uintptr_t>{40019, 40020}));
}

TEST_F(WindowTreeTest, TimerCallbackRunsFromTheLoopUntilKilled) {
  static int fired = 0;
  // The counter is static for the sake of the callback without captures, so it is reset in case
  // the test runs more than once in one process.
  fired = 0;
  WindowHandle w = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  // The callback runs from within the message loop. Its third call posts the quit that ends the
  // loop, so fired stands at exactly 3 afterwards.
  ASSERT_NE(SetTimer(w, 5, 10, [](WindowHandle, uint32_t, uintptr_t id, uint32_t) {
    if (id == 5 && ++fired == 3) PostQuitMessage(0);
  }), 0u);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(fired, 3);
  // The timer is still alive after the loop has ended, so killing it succeeds; it also keeps timer
  // 5 from mixing with timer 6 below.
  EXPECT_TRUE(KillTimer(w, 5));
  // A timer without callback arrives as kWmTimer at the window.
  SetTimer(w, 6, 10);
  Message m;
  while (GetMessage(&m) > 0) {
    DispatchMessage(m);
    // Leaving the loop here keeps the timer message in m, where the checks after KillTimer read
    // it; wParam carries the timer's id.
    if (m.message == kWmTimer) break;
  }
  KillTimer(w, 6);
  EXPECT_EQ(m.message, kWmTimer);
  EXPECT_EQ(m.wParam, 6u);
}

// Without a shell a program keeps to its own windows: the shell's services fail plainly.
TEST_F(WindowTreeTest, WithoutAShellOnlyLocalWindowsExist) {
  WindowHandle w = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 100, 100, nullptr);
  EXPECT_EQ(FindWindow(u"MS_SIPBUTTON", u""), nullptr);
  // A handle value that no window of this program has. Calls on it must fail by their result and
  // not treat the number as a pointer.
  auto foreign = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x7FFFFFF000000001ull));
  EXPECT_FALSE(PostMessage(foreign, kWmCommand, 1, 0));
  EXPECT_FALSE(IsWindow(foreign));
  Rect r;
  EXPECT_FALSE(GetWindowRect(foreign, &r));
  EXPECT_EQ(GetForegroundWindow(), w);
  NotifyIconData icon;
  icon.window = w;
  icon.id = 5000;
  // With its default size the structure is well formed, so this call fails for lack of a shell.
  // The size 12 below fails as an invalid parameter instead.
  EXPECT_FALSE(ShellNotifyIcon(kNimAdd, &icon));
  icon.size = 12;
  EXPECT_FALSE(ShellNotifyIcon(kNimAdd, &icon));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  ShellNotification n;
  n.sink = w;
  n.html = u"<b>x</b>";
  // The same pair of cases for notifications: the default size gives the general failure, while a
  // wrong size gives kEInvalidArg, which shows that the size is checked before the shell is
  // needed.
  EXPECT_EQ(ShellNotificationAdd(&n), kEFail);
  n.size = 3;
  EXPECT_EQ(ShellNotificationAdd(&n), kEInvalidArg);
  EXPECT_EQ(LoadIcon(nullptr, 4711), nullptr);
}

TEST_F(WindowTreeTest, PropertiesAreNamedWithoutRegardToCaseAndGoWithTheWindow) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, kUseDefault, kUseDefault, kUseDefault,
                                  kUseDefault, nullptr);
  ASSERT_NE(top, nullptr);
  int object = 0;
  // A missing property reads as 0, so a stored 0 could not be told from an absent one.
  EXPECT_EQ(GetProp(top, u"Wrapper"), 0);
  EXPECT_FALSE(SetProp(top, u"", 1));
  ASSERT_TRUE(SetProp(top, u"Wrapper", reinterpret_cast<intptr_t>(&object)));
  EXPECT_EQ(GetProp(top, u"WRAPPER"), reinterpret_cast<intptr_t>(&object));
  // Another spelling of the name replaces the existing entry and does not add a second one, so the
  // read below gives 7.
  ASSERT_TRUE(SetProp(top, u"wrapper", 7));
  EXPECT_EQ(GetProp(top, u"Wrapper"), 7);
  // Removal hands back the value that was stored, which lets an owner release what it points to.
  EXPECT_EQ(RemoveProp(top, u"Wrapper"), 7);
  EXPECT_EQ(GetProp(top, u"Wrapper"), 0);
  // Set once more so that there is a property to lose; otherwise the 0 read after the destruction
  // would prove nothing.
  ASSERT_TRUE(SetProp(top, u"Wrapper", 9));
  DestroyWindow(top);
  EXPECT_EQ(GetProp(top, u"Wrapper"), 0);
  EXPECT_FALSE(SetProp(top, u"Wrapper", 1));
}

}  // namespace
}  // namespace handset::testing
