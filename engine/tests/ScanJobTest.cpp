// The scan job on a temporary device: its thread, walks, filter, actions, counters, pause,
// stop and finish notification.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "CCallback.h"
#include "EngineTestSupport.h"
#include "RecordingSink.h"
#include "TempDevice.h"
#include "TestMessages.h"
#include "KillAction.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScanTarget.h"
#include "handset/Device.h"
#include "handset/DrivenClock.h"
#include "handset/internal/HostPaths.h"
#include "handset/FaultInjection.h"
#include "handset/Messages.h"
#include "handset/Registry.h"
#include "handset/Thread.h"

using namespace enginetest;

namespace {

// Runs the scan job over files planted in the store of a temporary device and compares the sink's
// records, the counters and the files left behind. Most tests write the registry settings first,
// start the job's thread, then wait for the finish message in the test thread's queue. Hooks in
// the sink run on the job's thread in the middle of a report, which lets a test stop, pause or
// disturb the walk at an exact point. One test does without the thread and calls the loading and
// scanning steps itself.
constexpr uint32_t kTimeoutMs = 30000;

using handset::testing::RecordingSink;
using Seen = handset::testing::ScannedObject;

// A chooser tree given as a table: node -> children.
class TableChooser : public IChosenItems {
 public:
  ItemId Root() override { return 0; }
  // A node without an entry gets an empty list from operator[], so leaves need not be listed. The
  // lookup may insert into the map, so the table must be complete before the job starts and left
  // alone while it runs.
  std::vector<Item> Children(ItemId node) override { return tree[node]; }
  std::map<ItemId, std::vector<Item>> tree;
};

class ScanJobTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    // The finish message goes to the queue of the thread named as owner below, so that queue has
    // to exist before a job runs. Draining it removes messages an earlier test left.
    handset::EnsureMessageQueue();
    DrainMessages();

    virusA_ = RandomBytes(3000, 1);
    virusB_ = RandomBytes(700, 2);
    kvsig::DatabaseBuilder builder;
    std::string error;
    // The fillers take signature indices 0 to 19, so the two samples added next get 20 and 21, the
    // indices the whole-store test expects.
    builder.AddFiller(20, 5);
    ASSERT_TRUE(builder.AddSample("Worm.Cabir.a", virusA_, &error)) << error;
    ASSERT_TRUE(builder.AddSample("Trojan.Skuller.b", virusB_, &error)) << error;
    WriteDb(Store() / "Program Files" / "Tarvel", builder);

    context_.sink = &sink_;
    context_.stats = &stats_;
    job_.SetContext(&context_);
    job_.SetOwnerThread(handset::CurrentThreadId());
    job_.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
  }
  void TearDown() override {
    // The thread must have ended before the base takes the device down, or the walk would go on in
    // a store that is being removed. This also runs for tests that never started job_ and for
    // those whose scan is over.
    job_.Stop();
    job_.WaitForThread(kTimeoutMs);
    DeviceTest::TearDown();
  }

  void Plant(const std::string& rel, const std::vector<uint8_t>& bytes) { WriteBytes(Store() / rel, bytes); }
  static void DrainMessages() { handset::testing::DrainMessages(); }
  // Waits for the finish notification; false when it does not come in time.
  bool WaitForFinish() {
    // The queue is emptied before waiting, so a message that came before the call is found at
    // once. Other messages are thrown away. The time limit applies to each wait, not to the sum:
    // every unrelated message starts it anew.
    for (;;) {
      handset::Message m;
      while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) {
        if (m.message == ScanJob::kFinishedMessage && m.window == nullptr && m.wParam == 0 && m.lParam == 0) {
          return true;
        }
      }
      if (!handset::WaitMessage(kTimeoutMs)) return false;
    }
  }
  // The message is sent while the thread still runs, so the thread is waited for as well before a
  // test reads the counters. Not for a scan whose databases fail to load: it sends no message, and
  // the wait would run into the time limit.
  void RunToEnd() {
    ASSERT_TRUE(job_.Start());
    ASSERT_TRUE(WaitForFinish());
    ASSERT_EQ(job_.WaitForThread(kTimeoutMs), handset::kWaitObject0);
  }

  std::vector<uint8_t> virusA_, virusB_;
  RecordingSink sink_;
  ScanStats stats_;
  ScanContext context_;
  // Declared last and so destroyed first: the job uses the context, and through it the sink and
  // the statistics.
  ScanJob job_;
};

TEST_F(ScanJobTest, WholeStoreScanReportsPlantedFilesAndNotifies) {
  SetScannerSetting(u"KillType", 2);  // ignore
  Plant("My Documents/evil.exe", virusA_);
  Plant("Windows/deep/er/x.dll", virusB_);
  Plant("Windows/clean.dll", RandomBytes(3000, 3));
  Plant("empty", {});
  stats_.scanned = 99;  // cleared by the scan
  RunToEnd();

  std::map<std::string, Seen> seen = sink_.ByPath();
  std::set<std::string> paths;
  for (auto& [path, s] : seen) paths.insert(path);
  std::set<std::string> expected = {
      "\\My Documents\\evil.exe", "\\Windows\\deep\\er\\x.dll", "\\Windows\\clean.dll", "\\empty",
      "\\Program Files\\Tarvel\\TarvelDb.dat", "\\Program Files\\Tarvel\\TarvelDbInfo.dat"};
  // Only asks that these are among the reports, as the store may hold other files. The loop
  // further down then checks that nothing but the two planted files is called infected.
  for (const std::string& p : expected) EXPECT_TRUE(paths.count(p)) << p;
  // The snapshot holds every report, while the map merges those with the same path. Equal sizes
  // therefore mean that no path came twice.
  EXPECT_EQ(sink_.Snapshot().size(), seen.size());  // each object once
  for (auto& [path, s] : seen) {
    bool planted = path == "\\My Documents\\evil.exe" || path == "\\Windows\\deep\\er\\x.dll";
    EXPECT_EQ(s.infected, planted) << path;
    EXPECT_EQ(s.result, 0) << path;
  }
  EXPECT_EQ(handset::Utf16ToUtf8(seen["\\My Documents\\evil.exe"].name), "Worm.Cabir.a");
  EXPECT_EQ(seen["\\My Documents\\evil.exe"].index, 20);
  EXPECT_EQ(handset::Utf16ToUtf8(seen["\\Windows\\deep\\er\\x.dll"].name), "Trojan.Skuller.b");
  EXPECT_EQ(seen["\\Windows\\deep\\er\\x.dll"].index, 21);
  EXPECT_TRUE(fs::exists(Store() / "My Documents/evil.exe"));  // ignore leaves it
  EXPECT_EQ(stats_.scanned, static_cast<int32_t>(seen.size()));
  EXPECT_EQ(stats_.found, 2);
  EXPECT_TRUE(sink_.sameStats);
  EXPECT_TRUE(job_.IsStopped());  // finished
}

// The whole-store scan also walks an inserted card, and a file whose host name is not
// well-formed UTF-8 is scanned under its own name, not its clean neighbour's.
TEST_F(ScanJobTest, WholeStoreScanReachesTheCardAndNamesThatAreNotUtf8) {
  SetScannerSetting(u"KillType", 2);  // ignore
  fs::path card = root_ / "card";
  WriteBytes(card / "Docs" / "oncard.exe", virusA_);
  ASSERT_TRUE(handset::InsertStorageCard(card));
  Plant("My Documents/readme.txt", RandomBytes(100, 4));
  // C0 80 is an overlong form of the zero character, which UTF-8 forbids. Taken as a zero it would
  // end the name at readme.txt, and the clean neighbour would be scanned in place of this file.
  Plant("My Documents/readme.txt\xC0\x80.com", virusB_);
  RunToEnd();
  std::map<std::string, Seen> seen = sink_.ByPath();
  EXPECT_TRUE(seen["\\Storage Card\\Docs\\oncard.exe"].infected);
  EXPECT_FALSE(seen["\\My Documents\\readme.txt"].infected);
  // The path has to come back with the same two bytes, so the conversion to UTF-16 and back must
  // not lose what is not well-formed.
  EXPECT_TRUE(seen["\\My Documents\\readme.txt\xC0\x80.com"].infected);
  EXPECT_EQ(stats_.found, 2);
}

TEST_F(ScanJobTest, ActionFollowsKillTypeAndReportsResults) {
  struct Case {
    const char* what;
    int64_t killType;  // -1: no value
    bool failDelete;
    int32_t result;
    bool removed;
  } cases[] = {
      {"0 cleans", 0, false, KillAction::kCleanSucceeded, true},
      {"1 deletes", 1, false, KillAction::kDeleteSucceeded, true},
      {"2 ignores", 2, false, KillAction::kIgnored, false},
      {"7 cleans", 7, false, KillAction::kCleanSucceeded, true},
      {"missing cleans", -1, false, KillAction::kCleanSucceeded, true},
      {"clean that cannot delete", 0, true, KillAction::kCleanFailed, false},
      {"delete that cannot delete", 1, true, KillAction::kDeleteFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the value of the previous case; without this the case with -1 would run with 2
    // instead of a missing value.
    handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, u"Software\\Tarvel\\KivCE");
    if (c.killType >= 0) SetScannerSetting(u"KillType", static_cast<uint32_t>(c.killType));
    // Planted anew for each case, since most of them remove the file.
    Plant("infected.bin", virusA_);
    Plant("other.bin", RandomBytes(100, 4));
    // Fails from the first delete on and often enough that a second attempt would not succeed
    // either.
    if (c.failDelete) handset::faults::FailAfter(handset::faults::HostCall::kFileDelete, 0, 100);
    ScanJob job;
    RecordingSink sink;
    ScanStats stats;
    ScanContext context;
    context.sink = &sink;
    context.stats = &stats;
    job.SetContext(&context);
    job.SetOwnerThread(handset::CurrentThreadId());
    job.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(WaitForFinish());
    handset::faults::Reset();
    std::map<std::string, Seen> seen = sink.ByPath();
    EXPECT_TRUE(seen["\\infected.bin"].infected);
    EXPECT_EQ(seen["\\infected.bin"].result, c.result);
    EXPECT_FALSE(seen["\\other.bin"].infected);
    EXPECT_EQ(seen["\\other.bin"].result, 0);
    EXPECT_EQ(fs::exists(Store() / "infected.bin"), !c.removed);
    EXPECT_TRUE(fs::exists(Store() / "other.bin"));
    // A find is counted whether or not the action on it succeeded.
    EXPECT_EQ(stats.found, 1);
  }
}

TEST_F(ScanJobTest, ExecutablesOnlyIsACaseSensitiveSubstringTest) {
  SetScannerSetting(u"FileType", 1);
  SetScannerSetting(u"KillType", 2);
  // The test looks at the whole path, not at the end of the name: setup.exe.bak has the extension
  // in the middle and readme has it only in its folder's name. b.Exe is left out because mixed
  // case equals neither the small nor the capital form.
  const char* files[] = {"t/a/setup.exe.bak", "t/a/b.Exe", "t/a/C.DLL", "t/a/notes.txt", "t/x.dll.d/readme", "t/y.EXE"};
  for (const char* f : files) Plant(f, virusA_);
  TableChooser chooser;
  chooser.tree[0] = {{1, IChosenItems::kChecked, u"\\t"}};
  job_.SetChosenItems(&chooser);
  RunToEnd();
  std::set<std::string> paths;
  for (const Seen& s : sink_.Snapshot()) paths.insert(handset::Utf16ToUtf8(s.path));
  EXPECT_EQ(paths, (std::set<std::string>{"\\t\\a\\setup.exe.bak", "\\t\\a\\C.DLL", "\\t\\x.dll.d\\readme", "\\t\\y.EXE"}));
  // All six files hold the sample, but the two that the filter leaves out are neither counted nor
  // reported.
  EXPECT_EQ(stats_.scanned, 4);
  EXPECT_EQ(stats_.found, 4);
  // The sink hears of every folder the walk enters below the chosen one, also of those whose
  // files it leaves out.
  std::lock_guard<std::mutex> hold(sink_.mutex);
  EXPECT_EQ(std::set<std::u16string>(sink_.folders.begin(), sink_.folders.end()),
            (std::set<std::u16string>{u"\\t\\a", u"\\t\\x.dll.d"}));
  // The set above would hide a folder reported twice; the plain count does not.
  EXPECT_EQ(sink_.folders.size(), 2u);
}

TEST_F(ScanJobTest, StopEndsTheWalkAndStillNotifies) {
  for (int i = 0; i < 20; ++i) Plant("f/" + std::to_string(i), RandomBytes(100, i));
  // Called from within the first report, so the stop is in force before the walk reaches its
  // second file. That one object is still counted.
  sink_.hook = [this](const ScanRecord&) { job_.Stop(); };
  RunToEnd();
  EXPECT_EQ(sink_.Snapshot().size(), 1u);
  EXPECT_EQ(stats_.scanned, 1);
  EXPECT_TRUE(job_.IsStopped());
}

TEST_F(ScanJobTest, PauseHoldsTheWalkUntilResumeOrStop) {
  for (int i = 0; i < 10; ++i) Plant("f/" + std::to_string(i), RandomBytes(100, i));
  TableChooser chooser;
  chooser.tree[0] = {{1, IChosenItems::kChecked, u"\\f"}};
  job_.SetChosenItems(&chooser);
  // Both rounds use the same job, which also shows that it can be started again after it has
  // finished.
  for (bool resume : {true, false}) {
    SCOPED_TRACE(resume ? "resume" : "stop");
    sink_.seen.clear();
    sink_.hook = RecordingSink::PauseAtFirst(job_);
    ASSERT_TRUE(job_.Start());
    // With this clock the walk's sleeps last until the test advances it, so the pause is checked
    // without real waiting times.
    handset::clock::DrivenClock clock(0, handset::clock::DrivenClock::Sleeps::kUntilAdvanced);
    ASSERT_TRUE(sink_.WaitForFirst(std::chrono::milliseconds(kTimeoutMs)));
    // While paused, the walk sleeps before the next entry and scans nothing more, however
    // often it wakes to look again.
    ASSERT_TRUE(clock.AwaitSleeps(1, kTimeoutMs)) << "the paused walk does not wait";
    EXPECT_EQ(sink_.Snapshot().size(), 1u);
    // Wakes the walk once. The second sleep proves that it looked at the pause again and stayed,
    // and the snapshot that it scanned nothing in between.
    clock.Advance(300);
    ASSERT_TRUE(clock.AwaitSleeps(2, kTimeoutMs)) << "the paused walk does not wait again";
    EXPECT_EQ(sink_.Snapshot().size(), 1u);
    EXPECT_TRUE(job_.IsPaused());
    if (resume) {
      job_.Resume();
    } else {
      job_.Stop();
    }
    // The walk is asleep when it is resumed or stopped and notices only on waking, so the clock
    // has to move once more.
    clock.Advance(300);
    ASSERT_TRUE(WaitForFinish());
    ASSERT_EQ(job_.WaitForThread(kTimeoutMs), handset::kWaitObject0);
    EXPECT_EQ(sink_.Snapshot().size(), resume ? 10u : 1u);
  }
}

TEST_F(ScanJobTest, ReleasingAPausedJobEndsItsThread) {
  for (int i = 0; i < 5; ++i) Plant("f/" + std::to_string(i), RandomBytes(100, i));
  TableChooser chooser;
  chooser.tree[0] = {{1, IChosenItems::kChecked, u"\\f"}};
  RecordingSink sink;
  ScanStats stats;
  ScanContext context;
  context.sink = &sink;
  // The sink, the statistics and the context are declared outside the block, so they are still
  // there while the job's destructor waits for the thread.
  context.stats = &stats;
  {
    ScanJob job;
    job.SetContext(&context);
    job.SetOwnerThread(handset::CurrentThreadId());
    job.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
    job.SetChosenItems(&chooser);
    sink.hook = [&](const ScanRecord&) { job.Pause(); };
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(sink.WaitForFirst(std::chrono::milliseconds(kTimeoutMs)));
  }  // released while paused: returns once the thread has ended
  // Still one report: releasing the job ends the walk and does not let it run on through the other
  // four files.
  EXPECT_EQ(sink.Snapshot().size(), 1u);
}

TEST_F(ScanJobTest, FailedLoadScansNothingAndSendsNoNotification) {
  // The signature file stays in place; the missing name file alone is enough to make the load
  // fail.
  fs::remove(Store() / "Program Files/Tarvel/TarvelDbInfo.dat");
  Plant("infected.bin", virusA_);
  ASSERT_TRUE(job_.Start());
  // Waits for the thread, not for a message. Once it has ended, anything it sent is in the queue,
  // so a single look without waiting is enough.
  ASSERT_EQ(job_.WaitForThread(kTimeoutMs), handset::kWaitObject0);
  handset::Message m;
  bool notified = false;
  while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) notified |= m.message == ScanJob::kFinishedMessage;
  EXPECT_FALSE(notified);
  // The stopped state marks a scan that ran to its end or was stopped, not one that failed to
  // load.
  EXPECT_FALSE(job_.IsStopped());
  EXPECT_TRUE(sink_.Snapshot().empty());
  EXPECT_EQ(stats_.scanned, 0);
}

TEST_F(ScanJobTest, ChosenItemsWalkCheckedAndDescendIntoPartial) {
  SetScannerSetting(u"KillType", 2);
  for (const char* f : {"A/1", "A/sub/2", "B/3", "B/keep/4", "B/skip/5", "C/6"}) Plant(f, virusB_);
  TableChooser chooser;
  chooser.tree[0] = {{1, IChosenItems::kChecked, u"\\A"},
                     {2, IChosenItems::kPartiallyChecked, u"\\B"},
                     {3, IChosenItems::kNotChecked, u"\\C"}};
  // A partly checked folder is not walked itself; only its children in the tree count. So \B\3,
  // which has no item, is left out along with \B\skip, while \A is walked whole without any
  // children listed.
  chooser.tree[2] = {{4, IChosenItems::kChecked, u"\\B\\keep"}, {5, IChosenItems::kNotChecked, u"\\B\\skip"}};
  job_.SetChosenItems(&chooser);
  RunToEnd();
  std::set<std::string> paths;
  for (const Seen& s : sink_.Snapshot()) paths.insert(handset::Utf16ToUtf8(s.path));
  EXPECT_EQ(paths, (std::set<std::string>{"\\A\\1", "\\A\\sub\\2", "\\B\\keep\\4"}));
  EXPECT_EQ(stats_.found, 3);
}

// A folder of the chosen tree is renamed during the scan and a link to a folder outside
// the tree, with files of the same names, is put in its place: before the walk enters it,
// or while it reads its files. Only the files that were read are removed, from where they
// lie now; nothing outside the tree is read or removed.
TEST_F(ScanJobTest, AFolderSwappedForALinkMidScanCostsNothingOutsideTheTree) {
  struct Case {
    const char* what;
    const char* swapAfter;  // the report after which the folder is swapped
    // Clean victims would show up as uninfected reports under \tree\a if the walk read them
    // through the link. Infected ones would be reported and deleted if it entered the link.
    bool victimsInfected;
    bool folderScanned;  // the files of \tree\a are reported (and removed)
  } cases[] = {
      {"while its files are read", "\\tree\\a\\f0", false, true},
      {"before the walk enters it", "\\tree\\0.bin", true, false},
  };
  SetScannerSetting(u"KillType", 1);  // delete
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the renamed folder and the link of the previous case, which would be in the way of
    // the new ones.
    fs::remove_all(Store() / "tree");
    fs::remove_all(Store() / "victims");
    Plant("tree/0.bin", RandomBytes(100, 5));
    for (int i = 0; i < 4; ++i) {
      std::string name = std::string("f").append(std::to_string(i));
      Plant("tree/a/" + name, virusA_);
      Plant("victims/" + name, c.victimsInfected ? virusB_ : RandomBytes(100, 6 + i));
    }
    TableChooser chooser;
    chooser.tree[0] = {{1, IChosenItems::kChecked, u"\\tree"}};
    ScanJob job;
    RecordingSink sink;
    ScanStats stats;
    ScanContext context;
    context.sink = &sink;
    context.stats = &stats;
    bool swapped = false;
    // Runs on the job's thread during the report, so the walk stands still while the folder is
    // swapped. The flag limits this to one swap per case.
    sink.hook = [&](const ScanRecord& record) {
      if (swapped || handset::Utf16ToUtf8(record.path) != c.swapAfter) return;
      swapped = true;
      fs::rename(Store() / "tree" / "a", Store() / "tree" / "a.old");
      // A relative target is resolved from the folder that holds the link, so ../victims under
      // tree leads to the victims folder in the store.
      fs::create_directory_symlink("../victims", Store() / "tree" / "a");
    };
    job.SetContext(&context);
    job.SetOwnerThread(handset::CurrentThreadId());
    job.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
    job.SetChosenItems(&chooser);
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(WaitForFinish());
    // If the awaited report never came, nothing was swapped and the checks below would prove
    // nothing.
    ASSERT_TRUE(swapped);
    std::map<std::string, Seen> seen = sink.ByPath();
    for (int i = 0; i < 4; ++i) {
      std::string name = std::string("f").append(std::to_string(i));
      EXPECT_TRUE(fs::exists(Store() / "victims" / name)) << name;
      // The files are gone from the renamed folder although they are reported under the path the
      // walk entered by, \tree\a.
      EXPECT_EQ(fs::exists(Store() / "tree" / "a.old" / name), !c.folderScanned) << name;
      auto it = seen.find("\\tree\\a\\" + name);
      ASSERT_EQ(it != seen.end(), c.folderScanned) << name;
      if (c.folderScanned) {
        EXPECT_TRUE(it->second.infected) << name;
        EXPECT_EQ(it->second.result, KillAction::kDeleteSucceeded) << name;
      }
    }
    // The 0 also covers the infected files in a.old: the walk does not pick the folder up under
    // its new name.
    EXPECT_EQ(stats.found, c.folderScanned ? 4 : 0);
  }
}

TEST_F(ScanJobTest, ObjectsThatCannotBeOpenedCountAsScannedClean) {
  // No thread is started here, so the test loads the databases itself before it hands over single
  // objects.
  ASSERT_TRUE(job_.LoadDatabases(u"\\Program Files\\Tarvel\\"));
  Plant("infected.bin", virusA_);
  job_.ScanObject(u"\\vanished.exe", ScanTarget::kFile, 0);
  // The path has 301 characters. It is still reported and counted, with its record holding only
  // the first kMaxPath - 1 of them.
  job_.ScanObject(u"\\" + std::u16string(300, u'x'), ScanTarget::kFile, 0);  // too long to open
  job_.ScanObject(u"\\infected.bin", ScanTarget::kFile, 0);
  // A file that opens but can no longer be read: every sample has CRC 0.
  handset::faults::FailAfter(handset::faults::HostCall::kFileRead, 0, 1000);
  job_.ScanObject(u"\\infected.bin", ScanTarget::kFile, 0);
  handset::faults::Reset();
  std::vector<Seen> seen = sink_.Snapshot();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].infected);
  EXPECT_FALSE(seen[1].infected);
  EXPECT_EQ(seen[1].path.size(), handset::kMaxPath - 1);  // kept cut in the record
  EXPECT_TRUE(seen[2].infected);
  EXPECT_FALSE(seen[3].infected);
  EXPECT_EQ(stats_.scanned, 4);
  EXPECT_EQ(stats_.found, 1);
}

TEST_F(ScanJobTest, WalkSkipsLinksAndPathsTooLongForTheHandset) {
  SetScannerSetting(u"KillType", 2);
  Plant("loop/inside", virusA_);
  // The link leads back to the folder it lies in, so a walk that followed it would go round in
  // circles.
  fs::create_directory_symlink(Store() / "loop", Store() / "loop" / "again");
  fs::create_symlink(Store() / "loop" / "inside", Store() / "loop" / "filelink");
  // A chain of folders whose deepest file path is longer than the handset allows.
  std::string deep = "deep";
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  // The chain grows by 41 characters a step and ends at 332, that is 4 and eight times 41. Each
  // single name is short; only the path as a whole is too long.
  Plant(deep + "/far", virusA_);
  Plant("deep/near", virusA_);
  RunToEnd();
  std::set<std::string> paths;
  for (const Seen& s : sink_.Snapshot()) paths.insert(handset::Utf16ToUtf8(s.path));
  EXPECT_TRUE(paths.count("\\loop\\inside"));
  // Lies at the top of the same chain, so the walk gives up only the part that is too long and not
  // the whole folder.
  EXPECT_TRUE(paths.count("\\deep\\near"));
  for (const std::string& p : paths) {
    EXPECT_EQ(p.find("again"), std::string::npos) << p;
    EXPECT_EQ(p.find("filelink"), std::string::npos) << p;
    EXPECT_EQ(p.find("far"), std::string::npos) << p;
  }
}

}  // namespace
