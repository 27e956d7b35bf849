// Message queues across threads: posting, order, filters, quit, timers and cross-thread calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "handset/Errors.h"
#include "handset/Messages.h"
#include "handset/Thread.h"

namespace handset {
namespace {

// Runs the message queue against real threads and checks what arrives, in what order and with
// which return codes. Most tests make the test's own thread the receiver by calling
// EnsureMessageQueue first, then post to it from itself or from helper threads. Other tests start
// a thread on one of the loop functions here and read its outcome from the exit code after Wait.
// Window handles are invented non-null values that serve only to be matched by filters. Tests
// sharing a thread share its queue, so each one has to take out whatever it posted.
WindowHandle FakeWindow(uintptr_t n) { return reinterpret_cast<WindowHandle>(n * 16); }

// Runs a message loop on its own thread until kWmQuit, counting what it received.
uint32_t LoopUntilQuit(void*) {
  Message m;
  uint32_t count = 0;
  while (GetMessage(&m) > 0) ++count;
  // The message that ends the loop is not counted, because GetMessage returns 0 for it. Two posts
  // followed by a quit give an exit code of 2.
  return count;
}

TEST(MessageQueue, ManySendersLoseNothingAndKeepEachSendersOrder) {
  constexpr int kSenders = 8;
  constexpr int kPerSender = 1000;
  EnsureMessageQueue();
  const ThreadId receiver = CurrentThreadId();
  std::vector<std::thread> senders;
  std::atomic<int> failedPosts{0};
  for (int s = 0; s < kSenders; ++s) {
    // The sender number is captured by value because the loop variable changes while the threads
    // are already running.
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) {
        // wParam carries the sender and lParam its running number, which is all the receiver needs
        // to check order per sender.
        if (!PostThreadMessage(receiver, kWmUser + 1, s, i)) ++failedPosts;
      }
    });
  }
  // next[s] is the lParam expected next from sender s. Senders may interleave freely: next[3] == 5
  // only says that 0 to 4 of sender 3 have arrived.
  std::vector<intptr_t> next(kSenders, 0);
  Message m;
  for (int received = 0; received < kSenders * kPerSender; ++received) {
    ASSERT_GT(GetMessage(&m), 0);
    ASSERT_EQ(m.message, kWmUser + 1u);
    // Must come before the lookups below, which use wParam as an index into next.
    ASSERT_LT(m.wParam, uintptr_t{kSenders});
    ASSERT_EQ(m.lParam, next[m.wParam]) << "sender " << m.wParam << " out of order";
    ++next[m.wParam];
  }
  for (auto& t : senders) t.join();
  EXPECT_EQ(failedPosts.load(), 0);
  // All 8 * 1000 messages have been taken, so anything still queued would be a duplicate.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
}

TEST(MessageQueue, PeekSelectsByWindowAndRangeAndRemovesOnlyWhenAsked) {
  EnsureMessageQueue();
  const ThreadId self = CurrentThreadId();
  ASSERT_TRUE(PostToQueue(self, Message{FakeWindow(1), kWmUser + 10, 1, 0, 0}));
  ASSERT_TRUE(PostToQueue(self, Message{FakeWindow(2), kWmUser + 20, 2, 0, 0}));
  ASSERT_TRUE(PostThreadMessage(self, kWmUser + 30, 3, 0));

  // A range of 0 to 0 means no range filter. When several messages match, the oldest wins: kWmUser
  // + 15 to + 40 covers both + 20 and + 30, and the peek returns + 20 with wParam 2.
  struct Case {
    WindowHandle window;
    uint32_t min, max;
    bool found;
    uintptr_t wParam;
  } cases[] = {
      {nullptr, 0, 0, true, 1},                          // anything: the oldest
      {nullptr, kWmUser + 15, kWmUser + 40, true, 2},    // by range
      {FakeWindow(2), 0, 0, true, 2},                    // by window
      {FakeWindow(1), kWmUser + 20, kWmUser + 40, false, 0},  // window and range both apply
      {kThreadMessagesOnly, 0, 0, true, 3},              // thread messages only
      {FakeWindow(3), 0, 0, false, 0},
      {nullptr, kWmApp, kWmApp + 1, false, 0},
  };
  for (const Case& c : cases) {
    Message m;
    // Peeking without removal keeps all three messages queued, so every case starts from the same
    // queue.
    EXPECT_EQ(PeekMessage(&m, c.window, c.min, c.max, kPmNoRemove), c.found) << c.min << " " << c.wParam;
    if (c.found) {
      EXPECT_EQ(m.wParam, c.wParam);
    }
  }
  // Removing by a filter leaves the others in order.
  Message m;
  ASSERT_TRUE(PeekMessage(&m, FakeWindow(2), 0, 0, kPmRemove));
  EXPECT_EQ(m.wParam, 2u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_EQ(m.window, FakeWindow(1));
  // The message was posted with a zero time, so a nonzero one shows that posting stamps it.
  EXPECT_NE(m.time, 0u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.window, nullptr);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
}

TEST(MessageQueue, QuitComesAfterPostedMessagesAndPassesEveryFilter) {
  EnsureMessageQueue();
  ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), kWmUser, 0, 0));
  PostQuitMessage(7);
  Message m;
  ASSERT_EQ(GetMessage(&m), 1);
  EXPECT_EQ(m.message, kWmUser);
  // Neither the window nor the range fits anything queued, yet the quit is delivered. The return
  // value 0 is what ends a message loop.
  ASSERT_EQ(GetMessage(&m, FakeWindow(9), kWmApp, kWmApp), 0);
  EXPECT_EQ(m.message, kWmQuit);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
  // Failure is -1, which is also nonzero, so loops have to test for > 0.
  EXPECT_EQ(GetMessage(nullptr), -1);
}

TEST(MessageQueue, ThreadCreatedQueueReceivesAMessagePostedAtOnceAndEnds) {
  auto thread = Thread::Create(LoopUntilQuit, nullptr);
  ASSERT_NE(thread, nullptr);
  // There is no handshake with the new thread, so its queue must already accept posts when Create
  // returns.
  ASSERT_TRUE(PostThreadMessage(thread->Id(), kWmUser, 0, 0));
  ASSERT_TRUE(PostThreadMessage(thread->Id(), kWmUser, 0, 0));
  ASSERT_TRUE(PostThreadMessage(thread->Id(), kWmQuit, 0, 0));
  ASSERT_EQ(thread->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(thread->ExitCode(), 2u);
  // An ended thread has no queue any more.
  SetLastError(0);
  EXPECT_FALSE(PostThreadMessage(thread->Id(), kWmUser, 0, 0));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
}

TEST(MessageQueue, PostingToAThreadWithoutAQueueOrToAFullQueueFails) {
  std::mutex lock;
  std::condition_variable cv;
  bool done = false;
  ThreadId foreign = 0;
  std::thread bare([&] {
    std::unique_lock l(lock);
    foreign = CurrentThreadId();
    cv.notify_all();
    // Keeps the thread alive during the post below, which then fails for want of a queue and not
    // because the thread has ended.
    cv.wait(l, [&] { return done; });
  });
  {
    std::unique_lock l(lock);
    cv.wait(l, [&] { return foreign != 0; });
  }
  EXPECT_FALSE(PostThreadMessage(foreign, kWmUser, 0, 0));
  {
    std::lock_guard l(lock);
    done = true;
  }
  cv.notify_all();
  bare.join();

  EnsureMessageQueue();
  for (size_t i = 0; i < kMaxPostedMessages; ++i) ASSERT_TRUE(PostThreadMessage(CurrentThreadId(), kWmUser, i, 0));
  EXPECT_FALSE(PostThreadMessage(CurrentThreadId(), kWmUser, 0, 0));
  EXPECT_EQ(GetLastError(), kErrorNotEnoughMemory);
  Message m;
  size_t drained = 0;
  while (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) ASSERT_EQ(m.wParam, drained++);
  // The count equals the limit exactly, so the refused post left nothing behind.
  EXPECT_EQ(drained, kMaxPostedMessages);
}

TEST(MessageQueue, TimersFireRepeatedlyUntilKilled) {
  EnsureMessageQueue();
  ASSERT_TRUE(SetQueueTimer(FakeWindow(4), 42, 10));
  ASSERT_TRUE(SetQueueTimer(nullptr, 43, 10));
  int fromFirst = 0;
  int fromSecond = 0;
  Message m;
  // Both timers must reach three, so one timer cannot starve the other unnoticed.
  while (fromFirst < 3 || fromSecond < 3) {
    ASSERT_GT(GetMessage(&m), 0);
    ASSERT_EQ(m.message, kWmTimer);
    if (m.wParam == 42) {
      EXPECT_EQ(m.window, FakeWindow(4));
      ++fromFirst;
    } else {
      EXPECT_EQ(m.wParam, 43u);
      ++fromSecond;
    }
  }
  EXPECT_TRUE(KillQueueTimer(FakeWindow(4), 42));
  EXPECT_TRUE(KillQueueTimer(nullptr, 43));
  EXPECT_FALSE(KillQueueTimer(nullptr, 43));
  EXPECT_FALSE(KillQueueTimer(FakeWindow(5), 42));
  // With the timers gone nothing is left to take.
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
  // 30 ms spans three 10 ms periods, long enough for a surviving timer to show itself.
  EXPECT_FALSE(WaitMessage(30));
}

TEST(MessageQueue, WaitMessageWakesForANewPostButNotForOneAFilterLeftBehind) {
  EnsureMessageQueue();
  const ThreadId self = CurrentThreadId();
  ASSERT_TRUE(PostThreadMessage(self, kWmUser + 1, 0, 0));
  EXPECT_TRUE(WaitMessage(0));  // not looked at yet: new
  Message m;
  ASSERT_FALSE(PeekMessage(&m, nullptr, kWmApp, kWmApp, kPmRemove));
  EXPECT_FALSE(WaitMessage(20));  // seen by that peek, so no longer new

  std::thread poster([self] { PostThreadMessage(self, kWmUser + 5, 0, 0); });
  // Returns whether the post lands before or during the wait, since it counts as new either way.
  EXPECT_TRUE(WaitMessage(kInfinite));
  poster.join();
  // The filter takes the newer message first; the older kWmUser + 1 stays queued for the next
  // peek.
  ASSERT_TRUE(PeekMessage(&m, nullptr, kWmUser + 5, kWmUser + 5, kPmRemove));
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, kPmRemove));
  EXPECT_EQ(m.message, kWmUser + 1);
}

// One per thread, with ready shared by both. Each thread raises ready twice, once when it knows
// its peer and once when its calls are done, so 2 means start and 4 means finished.
struct CallPair {
  ThreadId other = 0;
  std::atomic<int>* ready = nullptr;
  std::atomic<int> ranHere{0};
  bool allCallsSucceeded = true;
};

// Calls the other thread while that thread calls this one.
uint32_t CallTheOther(void* raw) {
  auto* pair = static_cast<CallPair*>(raw);
  Message m;
  // Wait for the other thread's id.
  if (GetMessage(&m) <= 0) return 1;
  pair->other = static_cast<ThreadId>(m.wParam);
  ++*pair->ready;
  while (pair->ready->load() < 2) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) {
    if (!CallOnThread(pair->other, [] {})) pair->allCallsSucceeded = false;
  }
  // Keep serving the other's calls until it says it is done.
  ++*pair->ready;
  while (pair->ready->load() < 4) WaitMessage(10);
  // Leaving before ready reaches 4 could end this thread while the other still calls it, and those
  // calls would fail.
  return 0;
}

TEST(MessageQueue, CallOnThreadRunsOnTheTargetAndNestsBackWithoutDeadlock) {
  EnsureMessageQueue();
  const ThreadId self = CurrentThreadId();
  auto server = Thread::Create(LoopUntilQuit, nullptr);
  ASSERT_NE(server, nullptr);
  ThreadId ranOn = 0;
  ThreadId nestedRanOn = 0;
  ASSERT_TRUE(CallOnThread(server->Id(), [&] {
    ranOn = CurrentThreadId();
    // Calling back into the waiting caller works because it serves calls while waiting.
    EXPECT_TRUE(CallOnThread(self, [&] { nestedRanOn = CurrentThreadId(); }));
  }));
  EXPECT_EQ(ranOn, server->Id());
  EXPECT_EQ(nestedRanOn, self);
  bool inline_ = false;
  // A call to the own thread has to run at once, as nobody else could serve it.
  EXPECT_TRUE(CallOnThread(self, [&] { inline_ = true; }));
  EXPECT_TRUE(inline_);
  // A call from another thread is seen waiting until this thread serves it.
  EXPECT_FALSE(SentMessageWaiting());
  std::atomic<bool> served{false};
  std::thread sender([&] { EXPECT_TRUE(CallOnThread(self, [&] { served = true; })); });
  // Bounded at 10000 steps of at least 1 ms, so a call that never shows up fails the check below
  // and does not hang here.
  for (int i = 0; i < 10000 && !SentMessageWaiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(SentMessageWaiting());
  EXPECT_FALSE(served.load());
  // Must precede the join: the sender stays blocked in its call until this thread runs it.
  ServeSentMessages(0);
  sender.join();
  EXPECT_TRUE(served.load());
  EXPECT_FALSE(SentMessageWaiting());
  ASSERT_TRUE(PostThreadMessage(server->Id(), kWmQuit, 0, 0));
  ASSERT_EQ(server->Wait(kInfinite), kWaitObject0);
}

TEST(MessageQueue, TwoThreadsCallingEachOtherAtOnceBothFinish) {
  std::atomic<int> ready{0};
  CallPair a, b;
  a.ready = b.ready = &ready;
  auto ta = Thread::Create(CallTheOther, &a);
  auto tb = Thread::Create(CallTheOther, &b);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  // Each thread needs the other's id, known only once both exist, so the ids travel as the first
  // message.
  ASSERT_TRUE(PostThreadMessage(ta->Id(), kWmUser, tb->Id(), 0));
  ASSERT_TRUE(PostThreadMessage(tb->Id(), kWmUser, ta->Id(), 0));
  ASSERT_EQ(ta->Wait(kInfinite), kWaitObject0);
  ASSERT_EQ(tb->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(ta->ExitCode(), 0u);
  EXPECT_EQ(tb->ExitCode(), 0u);
  EXPECT_TRUE(a.allCallsSucceeded);
  EXPECT_TRUE(b.allCallsSucceeded);
}

// Never touches its queue, so a call sent to it stays unserved until the thread ends.
uint32_t EndWithoutLooking(void* raw) {
  auto* release = static_cast<std::atomic<bool>*>(raw);
  while (!release->load()) std::this_thread::yield();
  return 0;
}

TEST(MessageQueue, CallOnThreadFailsWhenTheTargetEndsOrHasNoQueue) {
  std::atomic<bool> release{false};
  auto target = Thread::Create(EndWithoutLooking, &release);
  ASSERT_NE(target, nullptr);
  std::atomic<bool> ran{false};
  bool result = true;
  std::thread caller([&] { result = CallOnThread(target->Id(), [&] { ran = true; }); });
  // The call may be already waiting or not yet made when the target ends; both orders must give
  // false without running the function.
  release = true;
  caller.join();
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran.load());
  ASSERT_EQ(target->Wait(kInfinite), kWaitObject0);
  EXPECT_FALSE(CallOnThread(target->Id(), [] {}));
}

}  // namespace
}  // namespace handset
