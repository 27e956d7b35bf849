// A manual scan on its own thread: what it walks, how it ends, settings changed meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "CAppConfig.h"
#include "CCallback.h"
#include "CFolderTree.h"
#include "CManualScan.h"
#include "CScannerLog.h"
#include "KillAction.h"
#include "RecordingSink.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScannerTestSupport.h"
#include "SettingsChoice.h"

namespace {

using scannertest::Bytes;
using scannertest::DeviceTest;
namespace fs = std::filesystem;
using scannertest::RandomBytes;

using handset::testing::RecordingSink;
using Seen = handset::testing::ScannedObject;

// Runs real scans on their own thread over a store of planted files and compares what the sink
// recorded with what is left on disk. SetUp clears the store, then writes signature databases that
// know two random byte blocks as viruses; planting a blob makes an infected file. RunToEnd starts
// a scan and waits for its finished message and then for the thread itself, so results are read
// only after the thread has ended. The sink and the configuration are shared by all scans within a
// test.
class ManualScanTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // Has to come before WriteDatabases: the databases lie in the store too and would be deleted
    // with the rest.
    for (const auto& entry : fs::directory_iterator(Store())) fs::remove_all(entry.path());
    virusA_ = RandomBytes(2000, 11);
    virusB_ = RandomBytes(900, 12);
    WriteDatabases({{"Worm.Cabir.a", virusA_}, {"Trojan.Skuller.b", virusB_}});
    ASSERT_TRUE(config_.Prepare());
  }
  void RunToEnd(CManualScan& scan) {
    ASSERT_TRUE(scan.Start());
    // The message arrives at the thread whose id the scan was given, so that must be the thread
    // calling this.
    ASSERT_TRUE(WaitForThreadMessage(CManualScan::kFinishedMessage));
    // The message alone does not prove that the thread has ended; the second wait, of up to 30
    // seconds, does.
    ASSERT_EQ(scan.WaitForThread(30000), handset::kWaitObject0);
  }
  std::vector<std::u16string> FilesSeen() {
    std::vector<std::u16string> out;
    for (const std::u16string& p : sink_.Paths()) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      if (p.rfind(u"\\Program Files\\", 0) != 0) out.push_back(p);  // not the databases
    }
    return out;
  }

  CAppConfig config_;
  RecordingSink sink_;
  std::vector<uint8_t> virusA_, virusB_;
};

TEST_F(ManualScanTest, WithoutTheChooserTheWholeStoreIsScannedAndDetectionsAreActedOn) {
  Plant("Docs/one.bin", virusA_);
  Plant("Docs/clean.txt", Bytes("clean"));
  Plant("two.exe", virusB_);
  // Every file of the store (the databases among them), as the host lists it.
  std::vector<std::u16string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Store())) {
    if (!entry.is_regular_file()) continue;
    std::u16string path;
    // Joins the host path's parts with backslashes: Docs/one.bin becomes "\Docs\one.bin", the form
    // the sink records.
    for (const auto& part : entry.path().lexically_relative(Store())) {
      path += u'\\';
      path += handset::Utf8ToUtf16(part.string());
    }
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 5u);  // three planted, two databases

  // A null chooser selects the whole store.
  CManualScan scan(&sink_, nullptr, scannertest::kProgramFolder, handset::CurrentThreadId());
  RunToEnd(scan);
  EXPECT_TRUE(scan.IsStopped());
  EXPECT_FALSE(scan.DatabaseFailed());
  std::vector<std::u16string> seen = sink_.Paths();
  // Both lists are sorted, as the scan and the host may walk the folders in different orders.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, files);
  // The count covers every file visited, clean or infected, and the two databases as well.
  EXPECT_EQ(scan.Stats().scanned.load(), 5);
  EXPECT_EQ(scan.Stats().found.load(), 2);
  EXPECT_FALSE(InStore("Docs/one.bin"));  // KillType 0 cleans: the file is removed
  EXPECT_FALSE(InStore("two.exe"));
  EXPECT_TRUE(InStore("Docs/clean.txt"));
  std::map<std::u16string, std::u16string> found;
  for (const Seen& s : sink_.seen) {
    if (!s.infected) continue;
    found[s.path] = s.name;
    EXPECT_EQ(s.result, KillAction::kCleanSucceeded) << handset::Utf16ToUtf8(s.path);
  }
  EXPECT_EQ(found, (std::map<std::u16string, std::u16string>{{u"\\Docs\\one.bin", u"Worm.Cabir.a"},
                                                              {u"\\two.exe", u"Trojan.Skuller.b"}}));
}

TEST_F(ManualScanTest, TheChooserLimitsTheScanToCheckedItems) {
  Plant("Docs/one.bin", virusA_);
  Plant("Docs/other.bin", virusB_);
  Plant("top.txt", Bytes("top"));
  CFolderTree tree;
  tree.Expand(tree.RootNode());
  // The root begins checked, so one toggle clears it.
  tree.Toggle(tree.RootNode());  // nothing checked
  CFolderTree::NodeId docs = 0;
  for (auto id : tree.ChildNodes(tree.RootNode())) {
    if (tree.Info(id).text == u"Docs") docs = id;
  }
  ASSERT_NE(docs, 0u);
  // Expanded only after the root was cleared, so the files come in unchecked and toggling one.bin
  // checks it alone.
  tree.Expand(docs);
  for (auto id : tree.ChildNodes(docs)) {
    if (tree.Info(id).text == u"one.bin") tree.Toggle(id);
  }
  ASSERT_EQ(tree.Info(docs).state, CFolderTree::kStatePartial);

  CManualScan scan(&sink_, &tree, scannertest::kProgramFolder, handset::CurrentThreadId());
  RunToEnd(scan);
  // A partial folder is entered, but only its checked file is scanned; other.bin is infected too
  // and would have been recorded.
  EXPECT_EQ(FilesSeen(), (std::vector<std::u16string>{u"\\Docs\\one.bin"}));
  EXPECT_EQ(scan.Stats().found.load(), 1);
  EXPECT_TRUE(InStore("Docs/other.bin"));

  // With everything unchecked the walk visits nothing, and the scan still finishes.
  sink_.seen.clear();
  // The root is partial: the first toggle checks everything, the second unchecks it.
  tree.Toggle(tree.RootNode());
  tree.Toggle(tree.RootNode());
  ASSERT_EQ(tree.Info(tree.RootNode()).state, CFolderTree::kStateUnchecked);
  CManualScan none(&sink_, &tree, scannertest::kProgramFolder, handset::CurrentThreadId());
  RunToEnd(none);
  EXPECT_TRUE(FilesSeen().empty());
  EXPECT_TRUE(none.IsStopped());
}

TEST_F(ManualScanTest, SignatureFilesThatDoNotLoadAreReportedInsteadOfSilence) {
  Plant("one.bin", virusA_);
  fs::resize_file(ProgramDir() / "TarvelDb.dat", 40);  // damaged: its trailer no longer holds
  CManualScan scan(&sink_, nullptr, scannertest::kProgramFolder, handset::CurrentThreadId());
  ASSERT_TRUE(scan.Start());
  // This failure has a message of its own, so RunToEnd, which waits for the finished message,
  // cannot be used here.
  ASSERT_TRUE(WaitForThreadMessage(CManualScan::kDatabaseFailedMessage));
  ASSERT_EQ(scan.WaitForThread(30000), handset::kWaitObject0);
  EXPECT_TRUE(scan.DatabaseFailed());
  // IsStopped stays false after a failed load, which tells this ending apart from a completed
  // scan.
  EXPECT_FALSE(scan.IsStopped());
  EXPECT_TRUE(sink_.seen.empty());
  EXPECT_TRUE(InStore("one.bin"));
  // Clears what the first scan posted, so that the wait below can be met only by the second scan's
  // message.
  DrainMessages();

  fs::remove(ProgramDir() / "TarvelDbInfo.dat");  // missing altogether
  CManualScan missing(&sink_, nullptr, u"\\Nowhere\\", handset::CurrentThreadId());
  ASSERT_TRUE(missing.Start());
  EXPECT_TRUE(WaitForThreadMessage(CManualScan::kDatabaseFailedMessage));
}

TEST_F(ManualScanTest, ChangingTheActionToIgnoreDuringAScanLeavesLaterDetectionsInPlace) {
  Plant("a.bin", virusA_);
  Plant("b.txt", Bytes("clean"));
  Plant("c.bin", virusB_);
  CScannerLog log;
  CManualScan* running = nullptr;
  // The hook changes the action in mid-scan, when b.txt is recorded. The outcome relies on the
  // scan reaching a.bin before that file and c.bin after it.
  sink_.hook = [&](const ScanRecord& record) {
    if (std::u16string_view(record.path) == u"\\b.txt") {
      // The fields are file type, action and log size; only the action is set, and entry 2 is
      // ignore.
      ApplySettingsChoice({kNoSelection, 2, kNoSelection}, config_, &running->Context(), log);
    }
  };
  CManualScan scan(&sink_, nullptr, scannertest::kProgramFolder, handset::CurrentThreadId());
  // Set before the start, because the hook follows this pointer as soon as b.txt is recorded.
  running = &scan;
  RunToEnd(scan);
  std::map<std::u16string, int32_t> results;
  for (const Seen& s : sink_.seen) {
    if (s.infected) results[s.path] = s.result;
  }
  EXPECT_EQ(results[u"\\a.bin"], KillAction::kCleanSucceeded);
  EXPECT_EQ(results[u"\\c.bin"], KillAction::kIgnored);
  EXPECT_FALSE(InStore("a.bin"));
  EXPECT_TRUE(InStore("c.bin"));
  // An ignored detection still counts as found, so both infected files are in the total.
  EXPECT_EQ(scan.Stats().found.load(), 2);
  // The choice was also written to the configuration and will outlast this scan.
  EXPECT_EQ(config_.GetKillType(), 2);
}

TEST_F(ManualScanTest, KillTypeOneDeletesAndFileTypeOneScansOnlyProgramFiles) {
  Plant("a.bin", virusA_);
  Plant("b.EXE", virusB_);
  // Stored before the scan is created; 1 selects delete here and program files only in the line
  // below.
  SetScannerValue(u"KillType", 1);
  SetScannerValue(u"FileType", 1);
  CManualScan scan(&sink_, nullptr, scannertest::kProgramFolder, handset::CurrentThreadId());
  RunToEnd(scan);
  EXPECT_TRUE(InStore("a.bin"));  // not a program file: not even counted
  // The capitals in "b.EXE" show that the extension is matched without regard to case.
  EXPECT_FALSE(InStore("b.EXE"));
  ASSERT_EQ(scan.Stats().found.load(), 1);
  for (const Seen& s : sink_.seen) {
    // Makes sure the infected a.bin was never handed to the sink, not merely left undeleted.
    EXPECT_NE(s.path, u"\\a.bin");
    if (s.infected) {
      EXPECT_EQ(s.result, KillAction::kDeleteSucceeded);
    }
  }
}

}  // namespace
