// The scanner's running-program step on a temporary device with real device processes.
#include <gtest/gtest.h>
#include "handset/Process.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "CCallback.h"
#include "Crc32.h"
#include "DbWriter.h"
#include "../EngineTestSupport.h"
#include "IChosenItems.h"
#include "KillAction.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "RecordingSink.h"
#include "TempDevice.h"
#include "handset/DrivenClock.h"
#include "handset/FaultInjection.h"
#include "handset/Messages.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Thread.h"

namespace fs = std::filesystem;

namespace {

using enginetest::SetScannerSetting;

constexpr uint32_t kTimeoutMs = 30000;
// Device paths of the two programs. They start the processes and look up the sink's records, so
// they must match the files that SetUp installs under root_/store.
constexpr const char16_t* kEvil = u"\\Program Files\\Evil\\EVIL.Exe";
constexpr const char16_t* kGood = u"\\Program Files\\Good\\good.exe";

using handset::testing::RecordingSink;
using Seen = handset::testing::ScannedObject;

// The chooser with one checked folder.
class OneFolder : public IChosenItems {
 public:
  ItemId Root() override { return 0; }
  // Only node 0, the root, has a child; item 1 answers with an empty list, which ends the tree
  // there.
  std::vector<Item> Children(ItemId node) override {
    if (node != 0) return {};
    return {{1, kChecked, u"\\Docs"}};
  }
};

// Fixture with a matching and a non-matching program, both running, and a job ready to start.
// Tests name a program by its index in pids_: 0 is kEvil, 1 is kGood.
class RunningProgramTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    // Two copies of a device program that differ only in bytes appended after the program;
    // the signature samples those bytes.
    std::vector<uint8_t> evilTail(64), goodTail(64);
    // The casts wrap at 256, so i = 7 gives 260, stored as 4. The tails agree only at i = 10 (both
    // 115), so each 16-byte block still differs between the two files.
    for (int i = 0; i < 64; ++i) {
      evilTail[i] = static_cast<uint8_t>(i * 37 + 1);
      goodTail[i] = static_cast<uint8_t>(i * 11 + 5);
    }
    size_t length = Install("Program Files/Evil/EVIL.Exe", evilTail);
    Install("Program Files/Good/good.exe", goodTail);
    SignatureRecord signature;
    for (int k = 0; k < 4; ++k) {
      // Install returns the length with the tail included, so the four regions cover exactly the
      // appended bytes. For a length of 1000 they start at 936, 952, 968 and 984.
      signature.regions[k].offset = static_cast<uint32_t>(length - 64 + 16 * k);
      ComputeCrc32(evilTail.data() + 16 * k, 16, signature.regions[k].crc);
    }
    kvsig::DatabaseBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.AddSignature(signature, "Trojan.Mobile.x", &error)) << error;
    ASSERT_TRUE(builder.Write(root_ / "store" / "Program Files" / "Tarvel", &error)) << error;
    fs::create_directories(root_ / "store" / "Docs");
    std::ofstream(root_ / "store" / "Docs" / "note.txt") << "just a note";

    // The queue has to exist before a job starts, because WaitForFinish reads the finish message
    // from this thread, the one passed to SetOwnerThread.
    handset::EnsureMessageQueue();
    for (const char16_t* program : {kEvil, kGood}) {
      std::optional<handset::ProcessId> pid = handset::CreateProcess(program, u"sleep");
      ASSERT_TRUE(pid.has_value());
      pids_.push_back(*pid);
    }
    context_.sink = &sink_;
    context_.stats = &stats_;
    job_.SetContext(&context_);
    job_.SetOwnerThread(handset::CurrentThreadId());
    job_.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
    job_.SetChosenItems(&chooser_);
  }
  // GoogleTest runs this even after a fatal failure in SetUp, so pids_ may hold fewer than two
  // entries. The job is stopped and waited for before the programs are ended.
  void TearDown() override {
    job_.Stop();
    job_.WaitForThread(kTimeoutMs);
    for (handset::ProcessId pid : pids_) {
      if (auto p = handset::ProcessHandle::Open(pid)) {
        p->Terminate(0);
        p->Wait(kTimeoutMs);
      }
    }
    DeviceTest::TearDown();
  }

  size_t Install(const std::string& relative, const std::vector<uint8_t>& tail) {
    fs::path to = root_ / "store" / relative;
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture" / "ProcTest.exe", to);
    // The temporary stream closes at the end of this statement, so the tail is in the file before
    // its size is taken below.
    std::ofstream(to, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(tail.data()), tail.size());
    fs::permissions(to, fs::perms::owner_all, fs::perm_options::add);
    return fs::file_size(to);
  }
  // Drains the queue before each wait and discards other messages. The timeout applies to each
  // wait, not to the whole loop; false means that one wait ended without a message.
  bool WaitForFinish() {
    for (;;) {
      handset::Message m;
      while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
        if (m.message == ScanJob::kFinishedMessage) return true;
      }
      if (!handset::WaitMessage(kTimeoutMs)) return false;
    }
  }
  bool Running(size_t which) {
    auto p = handset::ProcessHandle::Open(pids_[which]);
    // A zero wait only polls: a timeout means the process has not ended. One that cannot be opened
    // counts as not running.
    return p && p->Wait(0) == handset::kWaitTimeout;
  }
  bool Ended(size_t which) {
    auto p = handset::ProcessHandle::Open(pids_[which]);
    return !p || p->Wait(kTimeoutMs) == handset::kWaitObject0;
  }
  bool Exists(const char* relative) { return fs::exists(root_ / "store" / relative); }

  std::vector<handset::ProcessId> pids_;
  RecordingSink sink_;
  ScanStats stats_;
  ScanContext context_;
  OneFolder chooser_;
  // Declared last and so destroyed first, while the context, sink, stats and chooser it was given
  // pointers to still exist.
  ScanJob job_;
};

TEST_F(RunningProgramTest, ActionsOnAnInfectedRunningProgram) {
  struct Case {
    const char* what;
    uint32_t killType;
    bool failDelete;
    int32_t result;
    bool ended;
    bool removed;
  } cases[] = {
      {"ignore", 2, false, KillAction::kIgnored, false, false},
      {"clean that cannot delete", 0, true, KillAction::kCleanFailed, true, false},
      {"delete", 1, false, KillAction::kDeleteSucceeded, true, true},
  };
  // The cases run in this order on one device: the program is ended by the second.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink_.seen.clear();
    SetScannerSetting(u"KillType", c.killType);
    SetScannerSetting(u"FileType", 1);  // the filter does not apply to running programs
    // The failing delete keeps the file on the device, which is what lets the next case start the
    // same program again.
    if (c.failDelete) handset::faults::FailAfter(handset::faults::HostCall::kFileDelete, 0, 100);
    if (c.killType == 1) {  // the program ended by the previous case runs again
      std::optional<handset::ProcessId> pid = handset::CreateProcess(kEvil, u"sleep");
      ASSERT_TRUE(pid.has_value());
      // Replaces the old id so that Ended(0) and TearDown act on the new process.
      pids_[0] = *pid;
    }
    ASSERT_TRUE(job_.Start());
    ASSERT_TRUE(WaitForFinish());
    // The finish message alone does not show that the thread has ended. Waiting for it keeps the
    // faults in force for the whole run and lets the next case clear the sink undisturbed.
    ASSERT_EQ(job_.WaitForThread(kTimeoutMs), handset::kWaitObject0);
    handset::faults::Reset();
    std::optional<Seen> evil = sink_.Find(kEvil);
    std::optional<Seen> good = sink_.Find(kGood);
    ASSERT_TRUE(evil.has_value());
    ASSERT_TRUE(good.has_value());
    EXPECT_TRUE(evil->infected);
    EXPECT_EQ(evil->result, c.result);
    EXPECT_FALSE(good->infected);
    // A program that should still run is looked at once; one that should have ended is
    // waited for.
    if (c.ended) {
      EXPECT_TRUE(Ended(0));
    } else {
      EXPECT_TRUE(Running(0));
    }
    EXPECT_TRUE(Running(1));
    EXPECT_EQ(Exists("Program Files/Evil/EVIL.Exe"), !c.removed);
    EXPECT_FALSE(sink_.Find(u"\\Docs\\note.txt").has_value());  // filtered: not an executable
    // The sink is emptied for each case but stats_ is not reset here, so equality in the later
    // cases also requires the job to restart its count on each run.
    EXPECT_EQ(stats_.scanned, static_cast<int32_t>(sink_.Count()));
  }
  // Without the filter the folder walk reaches the note.
  SetScannerSetting(u"FileType", 0);
  sink_.seen.clear();
  ASSERT_TRUE(job_.Start());
  ASSERT_TRUE(WaitForFinish());
  EXPECT_TRUE(sink_.Find(u"\\Docs\\note.txt").has_value());
}

TEST_F(RunningProgramTest, StopDuringTheProgramsStillNotifies) {
  // Set before Start so that the very first record triggers the stop. A count of exactly one then
  // shows that no further program was reported, though the finish message still came.
  sink_.hook = [this](const ScanRecord&) { job_.Stop(); };
  ASSERT_TRUE(job_.Start());
  ASSERT_TRUE(WaitForFinish());
  EXPECT_EQ(sink_.Count(), 1u);
}

TEST_F(RunningProgramTest, PauseTakesEffectOnlyWhenTheFolderWalkStarts) {
  // With this setting an infected program is left running, as the "ignore" case above shows.
  SetScannerSetting(u"KillType", 2);
  sink_.hook = RecordingSink::PauseAtFirst(job_);
  ASSERT_TRUE(job_.Start());
  handset::clock::DrivenClock clock(0, handset::clock::DrivenClock::Sleeps::kUntilAdvanced);
  ASSERT_TRUE(sink_.WaitUntil(
      [](const std::vector<Seen>& seen) {
        bool evil = false, good = false;
        for (const Seen& s : seen) {
          // The flags accumulate over the whole list, so the two programs may appear in either
          // order and among other records.
          evil |= s.path == kEvil;
          good |= s.path == kGood;
        }
        return evil && good;
      },
      std::chrono::milliseconds(kTimeoutMs)));
  // The programs are all looked at; the walk then sleeps in the pause before its first entry.
  ASSERT_TRUE(clock.AwaitSleeps(1, kTimeoutMs)) << "the paused walk does not wait";
  // The walk is held in its sleep until the clock is advanced, so the note's absence is checked
  // without a race.
  EXPECT_FALSE(sink_.Find(u"\\Docs\\note.txt").has_value());
  // Resume comes before the clock moves, so the walk wakes to find the pause lifted. In the other
  // order it could sleep again, and with no second advance WaitForFinish would time out.
  job_.Resume();
  clock.Advance(300);
  ASSERT_TRUE(WaitForFinish());
  EXPECT_TRUE(sink_.Find(u"\\Docs\\note.txt").has_value());
}

}  // namespace
