// The texts of a manual scan, with and without a language file.
#include <gtest/gtest.h>

#include "CQuarantine.h"
#include "CScannerLog.h"
#include "KillAction.h"
#include "ScanRecord.h"
#include "ScanTexts.h"
#include "ScannerTestSupport.h"
#include "ScannerTexts.h"

namespace {

using scannertest::DeviceTest;

// These tests check the functions that build a scan's texts: result words, quarantine log lines,
// the summary, the database failure message and the conversion for the log. A CScannerTexts with
// nothing loaded supplies the built-in defaults. Where a translation matters, the test puts a
// language file in the device's program folder first and then calls Load on the same object, so
// the expectations after it depend on that order.
class ScanTextsTest : public DeviceTest {};

TEST_F(ScanTextsTest, ResultTextsByCodeAndEmptyOutsideTheTable) {
  CScannerTexts texts;
  EXPECT_FALSE(texts.Load(scannertest::kProgramFolder));  // no language file: defaults
  // Codes 0 to 6 have a text. 7 is the first one past the table, and -1 and the largest int32_t
  // check that the lookup is bounded at both ends.
  const std::pair<int32_t, std::u16string> cases[] = {
      {0, u"忽略"},     {1, u"清除成功"}, {2, u"删除成功"}, {3, u"隔离成功"}, {4, u"清除失败"},
      {5, u"删除失败"}, {6, u"隔离失败"}, {7, u""},         {-1, u""},        {0x7FFFFFFF, u""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ResultText(texts, code), text) << code;
  // An unknown code ends the detection's log text with a comma.
  EXPECT_EQ(DetectionLogText(u"Worm.Cabir.a", u"\\a.exe", ResultText(texts, 9)), u"Worm.Cabir.a,\\a.exe,");
  EXPECT_EQ(DetectionLogText(u"V", u"\\p", ResultText(texts, 2)), u"V,\\p,删除成功");
}

TEST_F(ScanTextsTest, TheQuarantinesLogLinesSayWhatBecameOfTheFile) {
  CScannerTexts texts;
  struct Case {
    QuarantineTake take;
    int32_t result;
    std::u16string line;
  };
  // The take alone does not settle the line: kNotTaken reads as deleted with kDeleteSucceeded but
  // as not moved with kDeleteFailed.
  const Case cases[] = {
      {QuarantineTake::kTaken, KillAction::kCleanSucceeded, u"Moved to the quarantine,\\a.exe"},
      {QuarantineTake::kTooLarge, KillAction::kDeleteSucceeded, u"Too large for the quarantine, deleted,\\a.exe"},
      {QuarantineTake::kNotTaken, KillAction::kDeleteSucceeded, u"The quarantine could not take it, deleted,\\a.exe"},
      {QuarantineTake::kNotTaken, KillAction::kDeleteFailed, u"Not moved to the quarantine,\\a.exe"},
      {QuarantineTake::kNotSame, KillAction::kCleanFailed, u"Not moved to the quarantine,\\a.exe"},
  };
  for (const Case& c : cases) {
    ScanRecord record{};
    handset::StrCopy(record.path, handset::kMaxPath, u"\\a.exe");
    record.result = c.result;
    QuarantineOutcome outcome;
    outcome.tried = true;
    outcome.result = c.take;
    QuarantineEntry dropped;
    dropped.record.originalPath = u"\\old.exe";
    outcome.dropped.push_back(dropped);
    // The record only points at the outcome, so the outcome must stay alive until the texts are
    // built.
    record.quarantine = &outcome;
    // Entries dropped to make room are logged before the line about the file itself.
    EXPECT_EQ(QuarantineLogTexts(texts, record),
              (std::vector<std::u16string>{u"Removed from the quarantine to make room,\\old.exe", c.line}));
  }
  // Value initialisation leaves the quarantine pointer null, which must give no lines at all.
  ScanRecord untried{};
  EXPECT_TRUE(QuarantineLogTexts(texts, untried).empty());
}

TEST_F(ScanTextsTest, SummaryUsesATranslationOnlyWithTheDefaultsConversions) {
  CScannerTexts texts;
  EXPECT_EQ(SummaryText(texts, 12, 2), u"本次共扫描文件 12 个，发现病毒 2 个。");

  struct Case {
    const char* value;
    std::u16string expected;
  };
  // A translation must match the default's two %d in number and kind. "%n%d" has the right number,
  // yet it still falls back to the default.
  const Case cases[] = {
      {"Scanned %d files, found %d viruses.", u"Scanned 7 files, found 1 viruses."},
      {"%s and %d", u"本次共扫描文件 7 个，发现病毒 1 个。"},       // would read a text from a number
      {"%d %d %d", u"本次共扫描文件 7 个，发现病毒 1 个。"},        // one conversion too many
      {"%n%d", u"本次共扫描文件 7 个，发现病毒 1 个。"},
  };
  for (const Case& c : cases) {
    // The same object is loaded again on each pass, so the second case also shows that the first
    // case's translation does not linger.
    WriteLanguage(std::string("[kivce]\r\nIDS_SCANRESULT=") + c.value + "\r\n");
    ASSERT_TRUE(texts.Load(scannertest::kProgramFolder));
    EXPECT_EQ(SummaryText(texts, 7, 1), c.expected) << c.value;
  }
  // The summary is cut to its 100-character room.
  WriteLanguage("[kivce]\r\nIDS_SCANRESULT=" + std::string(150, 'x') + "%d %d\r\n");
  ASSERT_TRUE(texts.Load(scannertest::kProgramFolder));
  // One of the 100 places goes to the terminator, leaving 99. The 150 x's fill them before either
  // number is reached.
  EXPECT_EQ(SummaryText(texts, 7, 1), std::u16string(99, u'x'));
}

// A count of one reads in the singular where the language file has that form.
TEST_F(ScanTextsTest, ACountOfOneTakesItsOwnFormWhenTheFileHasIt) {
  CScannerTexts texts;
  EXPECT_EQ(SummaryText(texts, 1, 1), u"本次共扫描文件 1 个，发现病毒 1 个。");
  // copy_file does not create missing folders, so the program folder has to exist first.
  std::filesystem::create_directories(ProgramDir());
  std::filesystem::copy_file(std::filesystem::path(HANDSET_BIN_DIR) / "muilng.dat", ProgramDir() / "muilng.dat",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(texts.Load(scannertest::kProgramFolder));
  // Each count picks its form separately. Zero takes the plural, and 11 shows that the whole
  // number is compared, not its last digit.
  const struct {
    int32_t scanned, found;
    const char16_t* text;
  } english[] = {
      {12, 2, u"Scanned 12 files, found 2 viruses."}, {12, 1, u"Scanned 12 files, found 1 virus."},
      {1, 0, u"Scanned 1 file, found 0 viruses."},    {1, 1, u"Scanned 1 file, found 1 virus."},
      {0, 0, u"Scanned 0 files, found 0 viruses."},   {11, 11, u"Scanned 11 files, found 11 viruses."},
  };
  for (const auto& c : english) EXPECT_EQ(SummaryText(texts, c.scanned, c.found), c.text) << c.scanned << " " << c.found;
  // A file with only one of the forms: the others read as its usual text.
  WriteLanguage("[kivce]\r\nIDS_SCANRESULT=%d files, %d viruses\r\nIDS_SCANRESULT_1V=%d files, %d virus\r\n");
  ASSERT_TRUE(texts.Load(scannertest::kProgramFolder));
  EXPECT_EQ(SummaryText(texts, 5, 1), u"5 files, 1 virus");
  // The _1V form serves one virus among several files. With both counts at one it is not borrowed,
  // so the usual text appears, plural words included.
  EXPECT_EQ(SummaryText(texts, 1, 1), u"1 files, 1 viruses");
  EXPECT_EQ(SummaryText(texts, 1, 2), u"1 files, 2 viruses");
}

TEST_F(ScanTextsTest, DatabaseFailureHasADefaultAndATranslation) {
  CScannerTexts texts;
  EXPECT_EQ(DatabaseFailureText(texts), u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。");
  WriteLanguage("[kivce]\r\nIDS_DBLOAD_FAIL=The virus database did not load.\r\n");
  ASSERT_TRUE(texts.Load(scannertest::kProgramFolder));
  EXPECT_EQ(DatabaseFailureText(texts), u"The virus database did not load.");
}

TEST(LogText, ConvertsToTheAnsiCodePageWithinItsRoom) {
  EXPECT_EQ(ToLogText(u"手动扫描"), handset::WideToAnsi(u"手动扫描"));
  EXPECT_EQ(ToLogText(u"a\u0e01b"), "a?b");  // the platform's default character
  // 200 two-byte characters are cut at a character boundary within 255 bytes.
  std::string cut = ToLogText(std::u16string(200, u'病'));
  // 127 characters take 254 bytes. A 128th would need 256, so the last byte of room stays unused
  // rather than holding half a character.
  EXPECT_EQ(cut.size(), 254u);
  EXPECT_EQ(handset::AnsiToWide(cut), std::u16string(127, u'病'));
}

}  // namespace
