// Start-up decisions: the handset's kind, the screen class, the update notice, and the
// starting of the suite's other programs.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "handset/Process.h"
#include "handset/Thread.h"

#include "HandsetKind.h"
#include "ScannerTestSupport.h"
#include "SuitePrograms.h"

namespace {

using scannertest::DeviceTest;
namespace fs = std::filesystem;

TEST(HandsetKind, PlatformTypeComparesWithoutCaseAndNeedsTheHandsetsSystem) {
  const handset::OsVersion ce{handset::kPlatformWinCE, 5, 2, 1};
  const handset::OsVersion other{handset::kPlatformOther, 5, 2, 1};
  const struct {
    handset::OsVersion version;
    const char16_t* text;
    int expected;
  } cases[] = {
      {ce, u"SmartPhone", kPlatformSmartphone}, {ce, u"SMARTPHONE", kPlatformSmartphone},
      {ce, u"pocketpc", kPlatformPocketPc},     {ce, u"Palm PC2", kPlatformPalmPc},
      {ce, u"Palm PC", kPlatformOtherKind},     {ce, u"SmartPhone ", kPlatformOtherKind},
      {ce, nullptr, kPlatformOtherKind},        {other, u"SmartPhone", kPlatformOtherKind},
  };
  for (const auto& c : cases) EXPECT_EQ(PlatformTypeOf(c.version, c.text), c.expected);
}

TEST(HandsetKind, ScreenClassAndUpdateRestart) {
  EXPECT_EQ(ScreenClassOf({176, 220}), 1);
  EXPECT_EQ(ScreenClassOf({240, 320}), 2);
  EXPECT_EQ(ScreenClassOf({480, 640}), 3);
  EXPECT_EQ(ScreenClassOf({320, 240}), 1);
  EXPECT_TRUE(IsUpdateRestart(u"-UGOK"));
  for (const char16_t* line : {u"-ugok", u"-UGOK ", u" -UGOK", u"", u"-UGO", u"/UGOK"}) {
    EXPECT_FALSE(IsUpdateRestart(line));
  }
}

// The call and SMS firewalls' screen kind: unlike the scanner's class, an unknown size is 0.
TEST(HandsetKind, ScreenKindKnowsThreeSizesExactly) {
  const struct {
    handset::ScreenSize screen;
    int kind;
  } cases[] = {{{176, 220}, 1}, {{240, 320}, 2}, {{480, 640}, 3},
               {{220, 176}, 0}, {{320, 240}, 0}, {{240, 240}, 0}, {{0, 0}, 0}};
  for (const auto& c : cases) EXPECT_EQ(ScreenKindOf(c.screen), c.kind) << c.screen.width << "x" << c.screen.height;
}

// The help page the language file names is opened from the program's folder, and only a
// plain file name is taken; anything else opens the built-in page.
TEST(HelpPage, ALanguageNamesItsPageInTheProgramFolder) {
  const std::u16string folder = u"\\Program Files\\Tarvel\\Sentrix\\";
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"KivCE.en.htm", u"KivCE.en.htm"}, {u"KivCE.htm", u"KivCE.htm"}, {u"", u"KivCE.htm"},
      {u"..", u"KivCE.htm"},              {u"..\\x.htm", u"KivCE.htm"}, {u"\\Windows\\x.htm", u"KivCE.htm"},
      {u"a/b.htm", u"KivCE.htm"},         {u"http://x/", u"KivCE.htm"},
  };
  for (const auto& [named, page] : cases) EXPECT_EQ(HelpPagePath(folder, named), folder + page) << handset::Utf16ToUtf8(named);
}

class SuiteProgramsTest : public DeviceTest {};

// A Pocket PC opens the touch screen's variant of the page its language names, when the
// folder has one.
TEST_F(SuiteProgramsTest, APocketPcOpensTheTouchVariantOfItsHelpPage) {
  fs::create_directories(ProgramDir());
  for (const char* page : {"KivCE.htm", "KivCE.en.htm", "KivCE.en.ppc.htm"}) std::ofstream(ProgramDir() / page) << "<p>";
  const std::u16string folder = scannertest::kProgramFolder;
  const std::tuple<const char16_t*, bool, const char16_t*> cases[] = {
      {u"KivCE.en.htm", true, u"KivCE.en.ppc.htm"},
      {u"KivCE.en.htm", false, u"KivCE.en.htm"},
      {u"KivCE.htm", true, u"KivCE.htm"},  // no touch variant there
      {u"..\\x.htm", true, u"KivCE.htm"},
  };
  for (const auto& [named, touch, page] : cases)
    EXPECT_EQ(HelpPagePath(folder, named, touch), folder + page) << handset::Utf16ToUtf8(named) << " " << touch;
}

TEST_F(SuiteProgramsTest, AProgramStartsFromTheProgramFolderAndAMissingOneFails) {
  fs::create_directories(ProgramDir());
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/ProcTest.exe", ProgramDir() / "tskvw.exe");
  EXPECT_TRUE(StartSuiteProgram(scannertest::kProgramFolder, kTaskViewProgram));
  EXPECT_FALSE(StartSuiteProgram(scannertest::kProgramFolder, kSmsProgram));
  // The started program ends at once (it was given nothing to do); wait until it has.
  for (int i = 0; i < 1000; ++i) {
    auto snapshot = handset::ToolhelpSnapshot::Take(handset::kSnapProcess);
    if (snapshot && snapshot->Processes().empty()) break;
    handset::Sleep(10);
  }
  // The call firewall's failure text is, by default, the SMS firewall's.
  EXPECT_EQ(std::u16string(kCallProgram.failure.Default()), kSmsProgram.failure.Default());
  EXPECT_NE(std::u16string(kCallProgram.failure.Key()), kSmsProgram.failure.Key());
}

}  // namespace
