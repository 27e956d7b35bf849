// Threads, critical sections and named mutexes within one process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempDevice.h"
#include "handset/Errors.h"
#include "handset/Messages.h"
#include "handset/Thread.h"

namespace handset {
namespace {

// The thread tests steer a worker through its message queue: its routine blocks in GetMessage
// until the test posts to its id, so the test decides when the thread ends. The critical section
// is probed from a second thread because its owner may re-enter it. The mutex tests judge by the
// existed flag, the last error and the lock files in the run folder. Two handles in one process
// compete like handles of two processes, because each Create opens the lock file anew and flock
// belongs to that open.
uint32_t ReturnWParamOfFirstMessage(void*) {
  Message m;
  if (GetMessage(&m) <= 0) return 0;
  return static_cast<uint32_t>(m.wParam);
}

TEST(Thread, RunsOnItsOwnHostThreadWaitsAndReportsItsExitCode) {
  auto thread = Thread::Create(ReturnWParamOfFirstMessage, nullptr, 64 * 1024);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(thread->Id(), CurrentThreadId());
  // The kernel lists a process's threads here by the id gettid returns, which is what Id() holds.
  EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + std::to_string(thread->Id())));
  EXPECT_EQ(thread->Wait(0), kWaitTimeout);
  EXPECT_EQ(thread->Wait(20), kWaitTimeout);
  EXPECT_EQ(thread->ExitCode(), kStillActive);
  // No delay is needed before posting, since Create returns only once the worker's queue exists.
  // The 1234 travels as wParam and comes back as the exit code.
  ASSERT_TRUE(PostThreadMessage(thread->Id(), kWmUser, 1234, 0));
  ASSERT_EQ(thread->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(thread->ExitCode(), 1234u);
  EXPECT_EQ(thread->Wait(0), kWaitObject0);
  EXPECT_EQ(Thread::Create(nullptr, nullptr), nullptr);
}

TEST(Thread, OutlivesItsHandle) {
  // Static, so a captureless routine can reach it and a thread that outlasts the polling below
  // still writes to live memory.
  static std::atomic<bool> finished{false};
  auto routine = [](void*) -> uint32_t {
    Message m;
    GetMessage(&m);
    finished = true;
    return 0;
  };
  ThreadId tid;
  {
    auto thread = Thread::Create(routine, nullptr);
    ASSERT_NE(thread, nullptr);
    tid = thread->Id();
  }
  // The host thread is detached and holds its own reference to the shared state, so dropping the
  // handle neither ends nor joins it.
  ASSERT_TRUE(PostThreadMessage(tid, kWmUser, 0, 0));
  for (int i = 0; i < 10000 && !finished.load(); ++i) Sleep(1);
  EXPECT_TRUE(finished.load()) << "the thread did not run on once its handle was gone";
}

// A worker that sends to the waiting thread (as a scan's sink updates a window's controls)
// blocks a plain wait; the serving wait runs its calls and ends, leaving posts queued.
TEST(Thread, WaitServingSentMessagesRunsTheWorkersCallsAndEnds) {
  struct Shared {
    handset::ThreadId waiter;
    std::atomic<int> ran{0};
  } shared{handset::CurrentThreadId()};
  // Create makes queues only for threads it starts, so the test's own thread needs one before the
  // worker posts to it.
  handset::EnsureMessageQueue();
  auto worker = handset::Thread::Create(
      [](void* arg) -> uint32_t {
        auto* s = static_cast<Shared*>(arg);
        handset::PostThreadMessage(s->waiter, handset::kWmUser + 7, 0, 0);
        for (int i = 0; i < 20; ++i) {
          // A call that fails turns into exit code 1, which the check further down would catch.
          if (!handset::CallOnThread(s->waiter, [s] { ++s->ran; })) return 1;
        }
        return 0;
      },
      &shared);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->Wait(200), handset::kWaitTimeout);  // stuck in its first call
  EXPECT_EQ(shared.ran.load(), 0);
  // Served in slices of at most 5 ms; after the twentieth call the worker returns and the next
  // Wait(0) sees its end.
  EXPECT_EQ(worker->WaitServingSentMessages(10000), handset::kWaitObject0);
  EXPECT_EQ(shared.ran.load(), 20);
  EXPECT_EQ(worker->ExitCode(), 0u);
  handset::Message m;
  ASSERT_TRUE(handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove));
  EXPECT_EQ(m.message, handset::kWmUser + 7);

  // A worker that never ends: the serving wait times out.
  std::atomic<bool> release{false};
  auto sleeper = handset::Thread::Create(
      [](void* arg) -> uint32_t {
        while (!static_cast<std::atomic<bool>*>(arg)->load()) handset::Sleep(5);
        return 0;
      },
      &release);
  ASSERT_NE(sleeper, nullptr);
  // The last slice shrinks to what is left: with 48 of 50 ms spent, it is 2 ms.
  EXPECT_EQ(sleeper->WaitServingSentMessages(50), handset::kWaitTimeout);
  release = true;
  // The sleeper reads a flag on this stack frame, so it has to end before the test returns.
  EXPECT_EQ(sleeper->Wait(5000), handset::kWaitObject0);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // the owner may enter again
  bool otherGotIn = true;
  std::thread([&] { otherGotIn = cs.TryEnter(); }).join();
  EXPECT_FALSE(otherGotIn);
  // Entries are counted: one Leave for the TryEnter, one for the Enter, and only then can another
  // thread get in.
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    otherGotIn = cs.TryEnter();
    // Without this the ended thread would still own the section and the workers below would block.
    if (otherGotIn) cs.Leave();
  }).join();
  EXPECT_TRUE(otherGotIn);

  // Counting under the lock from several threads loses no increment.
  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CriticalSectionLock lock(cs);
        ++counter;
      }
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 40000);
}

class NamedMutexTest : public testing::DeviceTest {
 protected:
  // The guard file is left out because closing a mutex unlinks only its own lock file.
  std::vector<std::string> RunEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ / "run")) {
      if (e.path().filename() != "mutex.guard") names.push_back(e.path().filename().string());
    }
    return names;
  }
};

TEST_F(NamedMutexTest, SecondHandleReportsAlreadyExistsUntilTheLastOneCloses) {
  bool existed = true;
  auto first = NamedMutex::Create(u"KivCE Instance", &existed);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(existed);
  EXPECT_EQ(GetLastError(), kErrorSuccess);

  auto second = NamedMutex::Create(u"KivCE Instance", &existed);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(GetLastError(), kErrorAlreadyExists);

  // Names are exact: another spelling is another mutex.
  auto other = NamedMutex::Create(u"kivce instance", &existed);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(existed);
  other.reset();

  first.reset();
  auto third = NamedMutex::Create(u"KivCE Instance", &existed);
  EXPECT_TRUE(existed);  // `second` still holds it
  second.reset();
  third.reset();
  // The last handle to close gets the exclusive lock and unlinks the file, which also frees the
  // name.
  EXPECT_TRUE(RunEntries().empty());

  auto again = NamedMutex::Create(u"KivCE Instance", &existed);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(existed);
}

TEST_F(NamedMutexTest, HostileAndLongNamesStayInsideTheRunFolder) {
  const std::u16string names[] = {
      u"../../escape", u"/etc/passwd", u"a\\b/c", u"\u4e2d\u6587\u540d",
      std::u16string(200, u'x'),  // too long to spell out in a file name
  };
  std::vector<std::unique_ptr<NamedMutex>> held;
  for (const auto& name : names) {
    bool existed = true;
    held.push_back(NamedMutex::Create(name, &existed));
    ASSERT_NE(held.back(), nullptr);
    EXPECT_FALSE(existed);
    bool again = false;
    // The twin closes at the end of each pass, but the handle in `held` keeps a shared lock, so
    // the file stays to be counted.
    auto twin = NamedMutex::Create(name, &again);
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(again);
  }
  auto entries = RunEntries();
  EXPECT_EQ(entries.size(), std::size(names));
  for (const auto& e : entries) {
    EXPECT_EQ(e.rfind("mutex-", 0), 0u) << e;
    // Up to 100 UTF-8 bytes are spelled in hex, at most 6 + 200 characters; the 200 x's are hashed
    // instead, giving 7 + 64 = 71.
    EXPECT_LE(e.size(), 255u);
    EXPECT_EQ(e.find_first_of("/\\."), std::string::npos) << e;
  }
  struct stat st;
  ASSERT_EQ(stat((root_ / "run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(root_ / "escape"));

  EXPECT_EQ(NamedMutex::Create(std::u16string(300, u'y'), nullptr), nullptr);
  EXPECT_EQ(GetLastError(), kErrorFilenameTooLong);
  bool existed = true;
  auto unnamed1 = NamedMutex::Create(u"", &existed);
  ASSERT_NE(unnamed1, nullptr);
  // An empty name opens no lock file, so two unnamed mutexes never meet.
  auto unnamed2 = NamedMutex::Create(u"", &existed);
  ASSERT_NE(unnamed2, nullptr);
  EXPECT_FALSE(existed);
}

TEST_F(NamedMutexTest, ConcurrentCreatorsSeeExactlyOneFirst) {
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> firsts{0};
    // Sized up front so each creator fills its own slot, and kept until all have joined: a handle
    // closed early could free the name and let a second creator count as first.
    std::vector<std::unique_ptr<NamedMutex>> handles(8);
    std::vector<std::thread> creators;
    for (int t = 0; t < 8; ++t) {
      creators.emplace_back([&, t] {
        bool existed = true;
        handles[t] = NamedMutex::Create(u"race", &existed);
        if (handles[t] && !existed) ++firsts;
      });
    }
    for (auto& c : creators) c.join();
    for (auto& h : handles) ASSERT_NE(h, nullptr);
    EXPECT_EQ(firsts.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace handset
