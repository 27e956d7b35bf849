// The scan window driven in-process: counters, detections newest first, the summary, the
// log, the stop question, and signature files that do not load.
#include <algorithm>

#include "ArchiveFiles.h"
#include "BoxAnswerer.h"
#include "CManualScan.h"
#include "CQuarantine.h"
#include "CScanSink.h"
#include "HashFiles.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScanWindow.h"
#include "ScannerCommands.h"
#include "ScannerWindowFixture.h"
#include "handset/Crypto.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// The tests plant files, start the application and open the scan window, whose scan runs on its
// own thread. That thread's screen updates need the test to pump messages, so nothing moves on
// until a wait such as WaitForSummary does so. Files have to be in place before the window opens,
// and a finished window must be closed before the next open command starts a new scan. Results are
// read from the window's items, the store, the quarantine and the log; two tests call a CScanSink
// themselves to feed the window chosen values.
class ScanWindowTest : public ScannerWindowTest {
 protected:
  // Opens the scan window as the menu command does.
  handset::WindowHandle OpenScan() {
    Command(main_, cmd::kScan);
    return CKivCEApp::Get().scanWindow;
  }
  // Waits for the summary, which begins with `start` (the built-in text's beginning).
  bool WaitForSummary(handset::WindowHandle scan, std::u16string_view start = u"本次共扫描文件") {
    // Searching backwards from position 0 can match only at the beginning, so this is a prefix
    // test. While files are scanned the same item shows paths, which begin with a backslash and
    // cannot be taken for the summary.
    return PumpUntil([&] { return ItemText(scan, ctl::kCurrentObject).rfind(start, 0) == 0; });
  }
};

TEST_F(ScanWindowTest, TwoDetectionsShowNewestFirstWithTheSummaryAndAreLogged) {
  // The log below expects a_first.bin to be found before b_second.bin, so the newest row is the
  // second file's.
  Plant("Docs/a_first.bin", virusA_);
  Plant("Docs/b_second.bin", virusB_);
  Plant("Docs/clean.txt", Bytes("clean"));
  Start();
  handset::WindowHandle scan = OpenScan();
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(handset::GetWindowText(scan), u"病毒扫描");
  EXPECT_EQ(ItemText(scan, ctl::kScannedLabel), u"扫描文件数：");
  ASSERT_TRUE(WaitForSummary(scan)) << handset::Utf16ToUtf8(ItemText(scan, ctl::kCurrentObject));

  handset::WindowHandle list = handset::GetDlgItem(scan, ctl::kDetections);
  const std::vector<std::u16string> rows = Rows(list, 3);
  // The size is asserted, not just expected, because the next lines index the rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], u"Trojan.Skuller.b|\\Docs\\b_second.bin|清除成功");
  EXPECT_EQ(rows[1], u"Worm.Cabir.a|\\Docs\\a_first.bin|清除成功");
  // The total is read from the scan and not written as a constant, then used for both the counter
  // and the summary. It must be read before Done, which leaves the application without a scan
  // object.
  const int scanned = CKivCEApp::Get().scan->Stats().scanned.load();
  EXPECT_EQ(ItemText(scan, ctl::kScanned), handset::ToDecimal(scanned));
  EXPECT_EQ(ItemText(scan, ctl::kFound), u"2");
  const std::u16string summary = u"本次共扫描文件 " + handset::ToDecimal(scanned) + u" 个，发现病毒 2 个。";
  EXPECT_EQ(ItemText(scan, ctl::kCurrentObject), summary);
  EXPECT_FALSE(InStore("Docs/a_first.bin"));
  EXPECT_FALSE(InStore("Docs/b_second.bin"));

  // Each clean moved its file into the quarantine, and the log says so after the find.
  EXPECT_EQ(LogEvents(), (std::vector<std::u16string>{u"手动扫描", u"Worm.Cabir.a,\\Docs\\a_first.bin,清除成功",
                                                      u"Moved to the quarantine,\\Docs\\a_first.bin",
                                                      u"Trojan.Skuller.b,\\Docs\\b_second.bin,清除成功",
                                                      u"Moved to the quarantine,\\Docs\\b_second.bin", summary}));
  EXPECT_EQ(CKivCEApp::Get().quarantine->List().size(), 2u);

  // Done after the end closes the window at once; the next open starts a new scan.
  Command(scan, cmd::kScanDone);
  EXPECT_FALSE(handset::IsWindow(scan));
  EXPECT_EQ(CKivCEApp::Get().scan, nullptr);
  handset::WindowHandle again = OpenScan();
  ASSERT_TRUE(WaitForSummary(again));
  // The first scan took both infected files away, so the second finds nothing, and no row of the
  // first window is carried over.
  EXPECT_EQ(handset::ListViewGetItemCount(handset::GetDlgItem(again, ctl::kDetections)), 0);
}

TEST_F(ScanWindowTest, AFindInsideAnArchiveShowsTheArchiveAndSkipsAreLogged) {
  namespace at = handset::testing;
  // The infected member lies two levels down, in docs/a.exe inside inner.zip inside a_mail.zip,
  // beside a clean member.
  Plant("Docs/a_mail.zip", at::Zip({{"readme.txt", Bytes("clean")}, {"inner.zip", at::Zip({{"docs/a.exe", virusA_}})}}));
  at::ZipWriter encrypted;
  // The member holds bytes that would be a detection if they could be read, so a missing row shows
  // that it really was skipped.
  encrypted.Add({"secret.exe", virusB_, true, true});
  Plant("Docs/b_secret.zip", encrypted.Finish());
  Start();
  handset::WindowHandle scan = OpenScan();
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(WaitForSummary(scan)) << handset::Utf16ToUtf8(ItemText(scan, ctl::kCurrentObject));
  const std::vector<std::u16string> rows = Rows(handset::GetDlgItem(scan, ctl::kDetections), 3);
  // The row names the outer archive only, not the member, and the skipped archive has no row.
  EXPECT_EQ(rows, std::vector<std::u16string>{u"Worm.Cabir.a|\\Docs\\a_mail.zip|清除成功"});
  EXPECT_FALSE(InStore("Docs/a_mail.zip"));  // the whole archive is removed
  EXPECT_TRUE(InStore("Docs/b_secret.zip"));
  std::vector<std::u16string> events = LogEvents();
  // The five are the start, the find, the move, the skipped member and the summary.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[1], u"Worm.Cabir.a,\\Docs\\a_mail.zip,清除成功");
  EXPECT_EQ(events[2], u"Moved to the quarantine,\\Docs\\a_mail.zip");
  // Unlike a find, a skip adds the member's name after the archive's path.
  EXPECT_EQ(events[3], u"加密的成员，未扫描,\\Docs\\b_secret.zip,secret.exe");
}

TEST_F(ScanWindowTest, AtTheLogLimitDetectionsStillShowButNothingIsLogged) {
  Plant("one.bin", virusA_);
  Start();
  // The log belongs to the running application, so the limit can be set only after Start and must
  // be set before the scan writes its first entry.
  CKivCEApp::Get().log.SetLimit(10);  // the start entry still fits, nothing after it
  handset::WindowHandle scan = OpenScan();
  ASSERT_TRUE(WaitForSummary(scan));
  EXPECT_EQ(handset::ListViewGetItemCount(handset::GetDlgItem(scan, ctl::kDetections)), 1);
  // The find, the move and the summary are all missing from the log, though the window showed the
  // row and the summary.
  EXPECT_EQ(LogEvents(), (std::vector<std::u16string>{u"手动扫描"}));
}

TEST_F(ScanWindowTest, NoToTheStopQuestionResumesAndYesStopsWithTheSummaryStillComing) {
  // Adding 100 keeps the numbers at three digits, f100 to f139, so the names sort in counting
  // order and z.bin comes after them.
  for (int i = 0; i < 40; ++i) Plant("many/f" + std::to_string(100 + i) + ".txt", Bytes("x"));
  Plant("many/z.bin", virusB_);
  Start();
  // Nothing is pumped yet, so the scan thread waits at its first screen update.
  handset::WindowHandle scan = OpenScan();
  ASSERT_NE(scan, nullptr);
  {
    BoxAnswerer answers({2});
    Command(scan, cmd::kScanDone);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, u"停止病毒扫描？");
    EXPECT_EQ(answers.Seen()[0].caption, u"Tarvel杀毒");
  }
  // The scan is held while the question is open. If No did not lift the pause, the wait for the
  // summary below would never succeed.
  EXPECT_FALSE(CKivCEApp::Get().scan->IsPaused());
  ASSERT_TRUE(WaitForSummary(scan));
  EXPECT_EQ(ItemText(scan, ctl::kFound), u"1");  // resumed: the last file was reached

  // A second scan, stopped by Yes: the window stays and the summary comes.
  Command(scan, cmd::kScanDone);
  // The scan has ended, so Done closes the window without a question. The next open command
  // therefore starts a new scan instead of showing the old one.
  ASSERT_FALSE(handset::IsWindow(scan));
  // Clearing the log lets the entries below be counted for the second scan alone.
  CKivCEApp::Get().log.Clear();
  // The first scan removed this file. It has to be back so that its survival can show that the
  // second one stopped early.
  Plant("many/z.bin", virusB_);
  scan = OpenScan();
  {
    // Again nothing has been pumped since the window opened, so Yes arrives while the scan is
    // still at its beginning.
    BoxAnswerer answers({1});
    Command(scan, cmd::kScanDone);
    ASSERT_EQ(answers.Seen().size(), 1u);
  }
  EXPECT_TRUE(handset::IsWindow(scan));
  ASSERT_TRUE(WaitForSummary(scan));
  EXPECT_TRUE(InStore("many/z.bin"));  // stopped before it
  const std::vector<std::u16string> events = LogEvents();
  // The start, the stop and the summary make three; a find would have added more.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], u"用户终止手动扫描");
  Command(scan, cmd::kScanDone);
  EXPECT_FALSE(handset::IsWindow(scan));
}

TEST_F(ScanWindowTest, SignatureFilesThatDoNotLoadAreToldAndDoneClosesWithoutAQuestion) {
  Plant("one.bin", virusA_);
  // One signature file is removed before the start. The infected file planted above must then
  // stay, since nothing can recognise it.
  fs::remove(ProgramDir() / "TarvelDbInfo.dat");
  Start();
  handset::WindowHandle scan = OpenScan();
  // The failure text does not begin like a summary, so WaitForSummary would not see it; any text
  // ends this wait.
  ASSERT_TRUE(PumpUntil([&] { return !ItemText(scan, ctl::kCurrentObject).empty(); }));
  EXPECT_EQ(ItemText(scan, ctl::kCurrentObject), u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。");
  EXPECT_EQ(ItemText(scan, ctl::kScanned), u"0");
  EXPECT_TRUE(InStore("one.bin"));
  // With no answers prepared, a box would be recorded in Seen and fail the test.
  BoxAnswerer answers({});
  Command(scan, cmd::kScanDone);
  EXPECT_TRUE(answers.Seen().empty());
  EXPECT_FALSE(handset::IsWindow(scan));
}

TEST_F(ScanWindowTest, HashFindsAreListedAndADamagedHashFileIsToldWithTheSummary) {
  const std::vector<uint8_t> hashed = RandomBytes(1500, 40);
  // The signature is made from the very bytes that b.doc gets, so that file is found by its hash
  // while a.bin is found by its sampled signature.
  std::vector<uint8_t> image = handset::testing::HashDbImage(
      {handset::testing::WholeFileSignature(HashDb::kSha256, hashed, HashDb::kAnySize, "Trojan.Hashed.c")});
  WriteBytes(ProgramDir() / "TarvelDbHash.dat", image);
  Plant("Docs/a.bin", virusA_);
  Plant("Docs/b.doc", hashed);
  Start();
  handset::WindowHandle scan = OpenScan();
  ASSERT_TRUE(WaitForSummary(scan));
  const std::vector<std::u16string> rows = Rows(handset::GetDlgItem(scan, ctl::kDetections), 3);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"Trojan.Hashed.c|\\Docs\\b.doc|清除成功",
                                               u"Worm.Cabir.a|\\Docs\\a.bin|清除成功"}));
  const std::u16string summary = ItemText(scan, ctl::kCurrentObject);
  // The searched word means "hash". With an intact file the summary must not mention the hash
  // signatures at all.
  EXPECT_EQ(summary.find(u"哈希"), std::u16string::npos);
  Command(scan, cmd::kScanDone);

  // Damaged, it is left out: the sampled find is made, and the summary and the log say so.
  image[HashDb::kHeaderSize + 9] ^= 1;
  // One bit behind the header has been flipped. The application is not restarted, so the new scan
  // has to read the file again to notice the damage.
  WriteBytes(ProgramDir() / "TarvelDbHash.dat", image);
  // Both files are planted again because the first scan moved them away.
  Plant("Docs/a.bin", virusA_);
  Plant("Docs/b.doc", hashed);
  scan = OpenScan();
  ASSERT_TRUE(WaitForSummary(scan));
  EXPECT_EQ(Rows(handset::GetDlgItem(scan, ctl::kDetections), 3),
            (std::vector<std::u16string>{u"Worm.Cabir.a|\\Docs\\a.bin|清除成功"}));
  const int scanned = CKivCEApp::Get().scan->Stats().scanned.load();
  // The warning follows the normal summary after one space, and the count falls from 2 to 1
  // because only the sampled find is left.
  const std::u16string told = u"本次共扫描文件 " + handset::ToDecimal(scanned) + u" 个，发现病毒 1 个。 哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。";
  EXPECT_EQ(ItemText(scan, ctl::kCurrentObject), told);
  EXPECT_EQ(LogEvents().back(), told);
  // Without its hash signature this file is not recognised, so it stays where it is.
  EXPECT_TRUE(InStore("Docs/b.doc"));
}

TEST_F(ScanWindowTest, AScanWithoutDetectionsEndsWithAnEmptyListAndTheSummary) {
  Plant("clean.txt", Bytes("clean"));
  Start();
  handset::WindowHandle scan = OpenScan();
  ASSERT_TRUE(WaitForSummary(scan));
  EXPECT_EQ(handset::ListViewGetItemCount(handset::GetDlgItem(scan, ctl::kDetections)), 0);
  EXPECT_EQ(ItemText(scan, ctl::kFound), u"0");
  // A second open command while the window exists only shows it.
  Command(main_, cmd::kScan);
  // The handle must be the same one; a new window would mean that a second scan had been started.
  EXPECT_EQ(CKivCEApp::Get().scanWindow, scan);
}

// With the English language file the package installs, a scan, its log and the upgrade
// question from the list show no Chinese text.
TEST_F(ScanWindowTest, WithTheEnglishLanguageFileTheScanAndItsLogAreEnglish) {
  // The file is put in place before Start, and overwriting is allowed because the program's folder
  // may already hold one.
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "muilng.dat", ProgramDir() / "muilng.dat",
                fs::copy_options::overwrite_existing);
  Plant("Docs/a_first.bin", virusA_);
  Start();
  handset::WindowHandle scan = OpenScan();
  // The default beginning is the built-in Chinese text, which would not match here, so the English
  // one is passed.
  ASSERT_TRUE(WaitForSummary(scan, u"Scanned "));
  // The three ranges are the common Chinese characters, the CJK punctuation and the full-width
  // forms. The built-in summary would be caught by each of them: 本 is in the first, the full stop
  // U+3002 in the second and the comma U+FF0C in the third.
  auto chinese = [](std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) {
      return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
    });
  };
  const std::vector<std::u16string> events = LogEvents();
  // At least the start, a find and the summary must be there; the move into the quarantine may add
  // another, so the find is searched for and not indexed.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), u"Manual scan");
  EXPECT_NE(std::find(events.begin(), events.end(), u"Worm.Cabir.a,\\Docs\\a_first.bin,Cleaned"), events.end());
  EXPECT_EQ(events.back().rfind(u"Scanned ", 0), 0u) << handset::Utf16ToUtf8(events.back());
  for (const std::u16string& e : events) EXPECT_FALSE(chinese(e)) << handset::Utf16ToUtf8(e);
  Command(scan, cmd::kScanDone);

  // Stopped by the user: the entry says so in English.
  for (int i = 0; i < 30; ++i) Plant("Many/f" + std::to_string(i) + ".bin", virusA_);
  CKivCEApp& app = CKivCEApp::Get();
  // Only the stopped scan's entries should be checked below.
  app.log.Clear();
  scan = OpenScan();
  ASSERT_NE(scan, nullptr);
  {
    BoxAnswerer yes({1});
    Command(scan, cmd::kScanDone);
    ASSERT_EQ(yes.Seen().size(), 1u);
    EXPECT_EQ(yes.Seen()[0].text, u"Stop the virus scan?");
  }
  ASSERT_TRUE(WaitForSummary(scan, u"Scanned "));
  const std::vector<std::u16string> stopped = LogEvents();
  // The entry is searched for anywhere, because the planted files are all infected and finds may
  // be logged before the stop.
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), u"Manual scan stopped by the user"), stopped.end());
  for (const std::u16string& e : stopped) EXPECT_FALSE(chinese(e)) << handset::Utf16ToUtf8(e);
  Command(scan, cmd::kScanDone);

  // The upgrade question asked from the list has its caption in English too.
  BoxAnswerer no({2});
  // Digit 5 on the main list asks the upgrade question. No starts nothing, so no second box with a
  // failure follows.
  handset::SendMessage(app.mainList, handset::kWmChar, u'5', 0);
  ASSERT_EQ(no.Seen().size(), 1u);
  EXPECT_EQ(no.Seen()[0].caption, u"Confirm");
  EXPECT_EQ(no.Seen()[0].text.rfind(u"The upgrade connects", 0), 0u);
}

// A walk through folders whose files it leaves out still shows where it is and its count.
TEST_F(ScanWindowTest, TheObjectLineNamesTheFolderTheWalkEnters) {
  Start();
  handset::WindowHandle scan = OpenScan();
  // The window's own scan must be over first, or its updates could overwrite the values that the
  // sink writes below.
  ASSERT_TRUE(WaitForSummary(scan));
  CScanSink sink(CKivCEApp::Get(), scan);
  ScanStats stats;
  stats.scanned = 41;
  // The sink is called on the test's own thread and the items are read straight after, with no
  // pumping between, so the update must be complete when the call returns.
  sink.OnFolder(u"\\My Documents\\many\\d7", stats);
  EXPECT_EQ(ItemText(scan, ctl::kCurrentObject), u"\\My Documents\\many\\d7");
  EXPECT_EQ(ItemText(scan, ctl::kScanned), u"41");
}

TEST_F(ScanWindowTest, AResultCodeOutsideTheTableShowsAnEmptyStateAndEndsTheLogTextWithAComma) {
  fs::remove(ProgramDir() / "TarvelDb.dat");  // the window's own scan does nothing
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle scan = OpenScan();
  ASSERT_NE(scan, nullptr);
  // The wait is for the thread's end and not for a summary, since without the signature file none
  // comes. After it, only the sink below writes to the window.
  ASSERT_TRUE(PumpUntil([&] { return app.scan->ThreadEnded(); }));
  ScanStats stats;
  stats.scanned = 7;
  // Three finds against a single row show that the counter is taken from the stats and not from
  // the number of rows.
  stats.found = 3;
  ScanRecord record{};
  handset::StrCopy(record.path, std::size(record.path), u"\\x.bin");
  handset::StrCopy(record.virusName, std::size(record.virusName), u"V.odd");
  // This mark makes the record a detection, so it gets a row and a log entry even though its
  // result code has no text.
  record.infected = 1;
  record.result = 9;
  CScanSink sink(app, scan);
  sink.OnScanned(record, stats);
  EXPECT_EQ(ItemText(scan, ctl::kScanned), u"7");
  EXPECT_EQ(ItemText(scan, ctl::kFound), u"3");
  EXPECT_EQ(ItemText(scan, ctl::kCurrentObject), u"\\x.bin");
  EXPECT_EQ(Rows(handset::GetDlgItem(scan, ctl::kDetections), 3), (std::vector<std::u16string>{u"V.odd|\\x.bin|"}));
  // The three fields are always separated, so an empty state leaves "V.odd,\x.bin," with its last
  // comma.
  EXPECT_EQ(LogEvents().back(), u"V.odd,\\x.bin,");
}

}  // namespace
}  // namespace scannertest
