// kvlang lint finds each trap of the language file; kvlang itself runs against real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "HostTool.h"
#include "LanguageCatalogue.h"
#include "LanguageFormat.h"
#include "LanguageLint.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

// Checks the lint in two ways: by calling it on small files in a temporary directory, and by
// running the built tool through a shell and looking at its exit code and output. The fixture
// gives each of its tests a directory, removed afterwards, and helpers that write UTF-8 text as a
// language file and lint it. One test needs no files and checks the catalogue, on which the lint
// and the loop over the shipped file both rely. Expected warnings are matched by line and by part
// of the message, so rewording a message can break tests here.
class LanguageLintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("kvlang");
  }
  void TearDown() override { handset::testing::RemoveTree(dir_); }

  // Writes the low byte of each unit first, as UTF-16LE needs, whatever the host's byte order.
  // Line ends are not changed, so the caller supplies its own CR LF.
  fs::path WriteUtf16(const std::string& utf8, const std::string& name = "muilng.dat") {
    std::string bytes;
    for (char16_t u : handset::Utf8ToUtf16(utf8)) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::vector<LintWarning> Lint(const fs::path& p) {
    auto stream = handset::Stream::Open(handset::Utf8ToUtf16(p.string()), u"rb");
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // and an empty list handed back.
    EXPECT_TRUE(stream);
    return stream ? LintLanguageFile(*stream) : std::vector<LintWarning>{};
  }

  fs::path dir_;
};

// These warnings follow from what the catalogue holds rather than from a line's form, so the trap
// test sets them aside and probes a few separately.
bool IsMissingText(const LintWarning& w) {
  return w.message.find("has no text for") != std::string::npos ||
         w.message.find("is missing") != std::string::npos;
}

TEST_F(LanguageLintTest, FindsEveryTrapOnItsLine) {
  // With "IDS_TID=" the line has 288 units, 34 more than the 254 that fit. The rest is only "x",
  // with no "=" or bracket, so it brings no second warning.
  const std::string longValue(280, 'x');
  const std::string file =
      "a=before any header\r\n"                      // 1
      "[kivce] ;comment\r\n"                         // 2
      "IDS_APP_TITLE=unreachable\r\n"                // 3
      "[tskvw]\r\n"                                  // 4
      "IDS_APPNAME=Tasks\r\n"                        // 5
      "IDS_appname=Again\r\n"                        // 6
      "IDS_PID;=x\r\n"                               // 7
      "IDS_SCANX=unused\r\n"                         // 8
      "IDS_PROCESS = Name\r\n"                       // 9
      "IDS_PDI=Info %s\r\n"                          // 10
      "IDS_TID=" + longValue + "\r\n"                // 11
      "4001=Default\r\n"                             // 12
      "IDS_TDI=see [note]\r\n"                       // 13
      "[tskvw]\r\n"                                  // 14
      "IDS_BASEPRI=x\r\n"                            // 15
      "[KivCE]\r\n"                                  // 16
      "[other]\r\n"                                  // 17
      "]x[\r\n";                                     // 18
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {1, "before any section header"},
      {2, "holds more than \"[kivce]\""},
      {2, "\"kivce\" has no header a lookup can find"},
      {6, "\"IDS_appname\" is given again (first at line 5)"},
      {7, "only \"=\" is inside the comment"},
      {8, "\"IDS_SCANX\" is not used by \"tskvw\""},
      {9, "blanks around \"=\" belong to the key"},
      {10, "conversions (%s) differ from the built-in text's (none)"},
      {11, "longer than 254 units"},
      {12, "\"Default\" counts as no entry"},
      {13, "taken for a section header"},
      {14, "\"tskvw\" appears again (first at line 4)"},
      {16, "differs from the suite's \"kivce\" in letter case"},
      {17, "\"other\" is not a section of the suite"},
      {18, "comes before its \"[\""},
  };
  const auto warnings = Lint(WriteUtf16(file));
  std::multiset<std::pair<uint32_t, std::string>> unmatched;
  std::vector<bool> found(expected.size(), false);
  for (const auto& w : warnings) {
    if (IsMissingText(w)) continue;
    bool matched = false;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Each expectation can be used once; a second warning that fits it ends up among the
      // unexpected ones.
      if (!found[i] && w.line == expected[i].first &&
          w.message.find(expected[i].second) != std::string::npos) {
        found[i] = matched = true;
        break;
      }
    }
    if (!matched) unmatched.insert({w.line, w.message});
  }
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(found[i]) << "no warning on line " << expected[i].first << ": "
                          << expected[i].second;
  for (const auto& [line, message] : unmatched) ADD_FAILURE() << "unexpected " << line << ": " << message;

  // The reachable tskvw section misses built-in texts; whole sections are missing.
  auto has = [&](uint32_t line, const std::string& text) {
    for (const auto& w : warnings)
      if (w.line == line && w.message.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(4, "has no text for \"IDS_PMFAIL\" (built-in: \"Failed to initialize."));
  EXPECT_FALSE(has(4, "has no text for \"IDS_APPNAME\""));
  EXPECT_FALSE(has(4, "has no text for \"109\""));  // button lists are no built-in texts
  EXPECT_TRUE(has(0, "\"callwarden\" is missing"));
}

TEST_F(LanguageLintTest, AByteOrderMarkIsNamed) {
  // The three bytes decode to U+FEFF, which becomes the first unit of the first line, in front of
  // the "[".
  const auto warnings = Lint(WriteUtf16("\xEF\xBB\xBF[upgrade]\r\napp_title=x\r\n"));
  const auto bom = std::find_if(warnings.begin(), warnings.end(), [](const LintWarning& w) {
    return w.message.find("byte-order mark") != std::string::npos;
  });
  ASSERT_NE(bom, warnings.end());
  EXPECT_EQ(bom->line, 1u);
}

TEST(LanguageCatalogueTest, OneTextPerKeyAndParsableDefaults) {
  std::set<std::pair<std::u16string, std::u16string>> seen;
  const auto sections = SuiteLanguageSections();
  for (const LanguageText& t : SuiteLanguageTexts()) {
    SCOPED_TRACE(handset::Utf16ToUtf8(t.section) + " " + handset::Utf16ToUtf8(t.key));
    // Upper case makes keys that differ only in letter case collide, as they would in a lookup.
    EXPECT_TRUE(seen.insert({t.section, handset::ToUpper(t.key)}).second) << "given twice";
    EXPECT_NE(std::find_if(sections.begin(), sections.end(),
                           [&](const char16_t* s) { return std::u16string_view(s) == t.section; }),
              sections.end());
    if (t.kind == LanguageTextKind::kText) {
      // Tests that there is a list at all; an empty one, for a text without conversions, passes
      // too.
      EXPECT_TRUE(ConversionsOf(t.def));
    }
    // Compares addresses: the lookup must lead back to this very entry, even when the key's letter
    // case has changed.
    EXPECT_EQ(FindSuiteLanguageText(t.section, handset::ToUpper(t.key).c_str()), &t);
  }
  EXPECT_EQ(FindSuiteLanguageText(u"kivce", u"IDS_NOSUCH"), nullptr);
  EXPECT_EQ(FindSuiteLanguageText(u"tskvw", u"IDS_APP_TITLE"), nullptr);
}

// The built tool against real files.
int RunKvlang(const std::string& command, std::string* output = nullptr) {
  // The command goes through a shell, so callers can quote operands and redirect; those that want
  // the error text in the output add "2>&1".
  handset::testing::ToolResult r = handset::testing::RunShell(handset::testing::ToolPath("kvlang") + " " + command);
  if (output) *output = r.out;
  return r.exitCode;
}

TEST_F(LanguageLintTest, TheShippedFileHasNoTrapsAndAnswersLookups) {
  const std::string shipped = std::string(HANDSET_BIN_DIR) + "/muilng.dat";
  std::string out;
  EXPECT_EQ(RunKvlang("lint " + shipped, &out), 0) << out;
  EXPECT_EQ(out, "");
  // The key is in lower case to show that lookups ignore letter case; each "%d" comes out unfilled
  // because get prints the text as it is.
  EXPECT_EQ(RunKvlang("get " + shipped + " kivce ids_scanresult x", &out), 0);
  EXPECT_EQ(out, "Scanned %d files, found %d viruses.\n");
  EXPECT_EQ(RunKvlang("get " + shipped + " tskvw IDS_NOSUCH 'built in'", &out), 0);
  EXPECT_EQ(out, "built in\n");
  // The about box's product name and legal notice (texts of the build) are relabelled too.
  EXPECT_EQ(RunKvlang("get " + shipped + " kivce 1018 Default", &out), 0);
  EXPECT_EQ(out, "Tarvel Antivirus Sentrix\n");
  EXPECT_EQ(RunKvlang("get " + shipped + " kivce 1022 Default", &out), 0);
  EXPECT_EQ(out, "Copyright (C) 2006-2026\n");
  // Every section and every built-in text of the suite has its translation (texts that are
  // settings of the build, without a built-in text here, may be left out).
  for (const LanguageText& t : SuiteLanguageTexts()) {
    if (t.kind == LanguageTextKind::kButtonList || *t.def == 0) continue;
    EXPECT_EQ(RunKvlang("get " + shipped + " " + handset::Utf16ToUtf8(t.section) + " " +
                      handset::Utf16ToUtf8(t.key) + " MISSING 2>&1", &out), 0);
    // Get exits with 0 whether or not the key exists, so only the default coming back gives away a
    // missing translation.
    EXPECT_NE(out, "MISSING\n") << handset::Utf16ToUtf8(t.key);
  }
}

TEST_F(LanguageLintTest, UnreadableFilesAndTrapsGiveNonZeroExits) {
  const std::string none = (dir_ / "none.dat").string();
  std::string out;
  EXPECT_EQ(RunKvlang("lint " + none + " 2>/dev/null"), 2);
  EXPECT_EQ(RunKvlang("get " + none + " kivce IDS_APP_TITLE dflt 2>/dev/null", &out), 2);
  EXPECT_EQ(out, "dflt\n");  // what the suite would show without the file
  EXPECT_EQ(RunKvlang("lint " + WriteUtf16("[kivce] x\r\n").string()), 1);
  EXPECT_EQ(RunKvlang("nonsense"), 2);
  // A source with a trap is not built.
  const fs::path source = dir_ / "src.txt";
  // The value's brackets make the line count as a header. The build writes the output before
  // linting it, so the file must be gone again afterwards.
  std::ofstream(source) << "[upgrade]\napp_title=a [b]\n";
  EXPECT_EQ(RunKvlang("build " + source.string() + " " + (dir_ / "out.dat").string() + " >/dev/null 2>&1"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "out.dat"));
}

// The UTF-8 source is named as the source, with the way to build and lint the file; a
// build names the first real fault first, before what the whole file misses.
TEST_F(LanguageLintTest, TheSourceIsNamedAndABuildNamesTheFirstFaultFirst) {
  std::string out;
  const std::string source = (dir_ / "muilng.en.txt").string();
  std::ofstream(source) << "Texts of the suite, UTF-8.\n[kivce]\nIDS_APP_TITLE=杀毒\n";
  EXPECT_EQ(RunKvlang("lint " + source + " 2>&1", &out), 2);
  EXPECT_NE(out.find("is UTF-8 text, the source of a language file"), std::string::npos) << out;
  EXPECT_NE(out.find("kvlang build " + source + " muilng.dat"), std::string::npos) << out;
  EXPECT_EQ(out.find("warning"), std::string::npos) << out;

  const fs::path broken = dir_ / "broken.txt";
  std::ofstream(broken) << "[upgrade\napp_title=x\n";
  EXPECT_EQ(RunKvlang("build " + broken.string() + " " + (dir_ / "b.dat").string() + " 2>&1", &out), 1);
  EXPECT_EQ(out.rfind(broken.string() + ":1: warning: the header has no \"]\"", 0), 0u) << out;
  EXPECT_NE(out.find("(the first on line 1)"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir_ / "b.dat"));

  EXPECT_EQ(RunKvlang("--help", &out), 0);
  EXPECT_EQ(out.rfind("Usage: kvlang COMMAND", 0), 0u) << out;
  EXPECT_NE(out.find("Usage: kvlang get FILE SECTION KEY DEFAULT\n"), std::string::npos) << out;
}

}  // namespace
