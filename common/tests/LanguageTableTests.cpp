// Loading and lookup of the language file, including the format's traps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AddressSpace.h"
#include "Sanitizers.h"
#include "LanguageTable.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

// Writes small language files, loads one section of them into a table and checks what Lookup hands
// back. Test text starts as UTF-8, is turned into UTF-16LE bytes and written to one file in a
// temporary directory, whose path goes to Load; cases with malformed input write their bytes
// directly. A hit is returned in a result buffer that later hits overwrite, while a miss returns
// the caller's own default pointer, so many checks compare pointers and not just text. The last
// test measures memory use in a child process.
class LanguageTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("langtable");
  }
  void TearDown() override { handset::testing::RemoveTree(dir_); }

  // Writes raw bytes and returns the path as the suite passes it.
  std::u16string WriteBytes(const std::string& bytes) {
    // The name is fixed, so a second write within a test replaces the first file. It is also the
    // name LoadLanguageFile finds in a folder.
    const fs::path p = dir_ / "muilng.dat";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    return handset::Utf8ToUtf16(p.string());
  }
  // Writes UTF-8 text as UTF-16LE units.
  std::u16string Write(const std::string& utf8) { return WriteBytes(Le(handset::Utf8ToUtf16(utf8))); }
  // Puts the low byte first by hand, so the file is little-endian on a host of either byte order:
  // u'[' (0x005B) becomes 5B 00. No byte-order mark is added.
  static std::string Le(const std::u16string& units) {
    std::string bytes;
    for (char16_t u : units) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  }

  fs::path dir_;
};

std::string Str(const char16_t* text) { return handset::Utf16ToUtf8(text); }

// The section is given twice because the two steps compare it differently: Load wants the exact
// letter case, Lookup ignores case.
struct LookupCase {
  const char* name;
  std::string file;     // UTF-8, written as UTF-16LE
  const char* loadAs;   // section given to Load
  const char* section;  // section given to Lookup
  const char* key;
  std::optional<std::string> expected;  // none: the default itself comes back
};

TEST_F(LanguageTableTest, LookupFollowsTheFormatsRules) {
  // Lines are read in pieces of at most 254 units. "a=" and 252 letters fill one piece, so
  // "b=rest" is parsed as a separate entry. "a=", 250 letters and the CR LF also make 254 and stay
  // one piece, so the next line starts cleanly at "c=1".
  const std::string longValue(252, 'x');
  const std::string cutLine = "a=" + longValue + "b=rest\r\n";  // 254 units, then "b=rest"
  const std::string fullLine = "a=" + std::string(250, 'y') + "\r\n";  // exactly 254 units
  const std::vector<LookupCase> cases = {
      {"plain entry", "[kivce]\r\nIDS_A=Scan\r\n", "kivce", "kivce", "IDS_A", "Scan"},
      {"key in any letter case", "[kivce]\r\nIDS_A=Scan\r\n", "kivce", "kivce", "ids_a", "Scan"},
      {"section in any letter case at lookup", "[kivce]\r\nIDS_A=Scan\r\n", "kivce", "KIVCE",
       "IDS_A", "Scan"},
      {"section matched exactly at load", "[KivCE]\r\nIDS_A=Scan\r\n", "kivce", "kivce", "IDS_A",
       std::nullopt},
      {"blanks around = belong to key and value", "[s]\r\nk = v\r\n", "s", "s", "k", std::nullopt},
      {"key with its trailing blank", "[s]\r\nk = v\r\n", "s", "s", "k ", " v"},
      {"comment cut off", "[s]\r\nk=v;note\r\n", "s", "s", "k", "v"},
      {"= only inside the comment", "[s]\r\nk;=v\r\n", "s", "s", "k", std::nullopt},
      {"brackets in an entry end the section", "[s]\r\na=[x]\r\nb=2\r\n", "s", "s", "b", std::nullopt},
      {"first of two equal keys wins", "[s]\r\nk=1\r\nK=2\r\n", "s", "s", "k", "1"},
      {"second header of the section is unreachable", "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n", "s",
       "s", "b", std::nullopt},
      {"first occurrence still found", "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n", "s", "s", "a", "1"},
      {"header with a comment is never found", "[s] ;x\r\na=1\r\n", "s", "s", "a", std::nullopt},
      {"header with a blank is never found", "[s] \r\na=1\r\n", "s", "s", "a", std::nullopt},
      {"byte-order mark hides the first header", "\xEF\xBB\xBF[s]\r\na=1\r\n", "s", "s", "a",
       std::nullopt},
      {"empty value is an empty text", "[s]\r\na=\r\n", "s", "s", "a", ""},
      {"trailing tab and return removed", "[s]\r\na=v\t\r\t\r\n", "s", "s", "a", "v"},
      {"leading blanks kept in the key", "[s]\r\n  a=v\r\n", "s", "s", "a", std::nullopt},
      {"lines without = are skipped", "[s]\r\nnote\r\na=v\r\n", "s", "s", "a", "v"},
      {"other sections ignored", "a=0\r\n[t]\r\na=1\r\n[s]\r\na=2\r\n", "s", "s", "a", "2"},
      {"lines end with a bare line feed", "[s]\na=v\n", "s", "s", "a", "v"},
      {"last line without line end", "[s]\r\na=v", "s", "s", "a", "v"},
      {"first ] before first [ is a header of no name", "[s]\r\na=1\r\n]x[\r\nb=2\r\n", "s", "s",
       "b", std::nullopt},
      {"= splits at the first", "[s]\r\na=b=c\r\n", "s", "s", "a", "b=c"},
      {"long line: its rest is a line of its own", "[s]\r\n" + cutLine, "s", "s", "b",
       "rest"},
      {"long line: the first 254 units", "[s]\r\n" + cutLine, "s", "s", "a",
       longValue},
      {"254 units with the line end are one line",
       "[s]\r\n" + fullLine + "c=1\r\n", "s", "s", "c", "1"},
      {"non-Latin letters compared by case", "[s]\r\nключ=v\r\n", "s", "s", "КЛЮЧ", "v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the file and fills a new table, so nothing carries over from the case
    // before.
    const std::u16string path = Write(c.file);
    LanguageTable table;
    ASSERT_TRUE(table.Load(path.c_str(), handset::Utf8ToUtf16(c.loadAs).c_str()));
    const std::u16string section = handset::Utf8ToUtf16(c.section);
    const std::u16string key = handset::Utf8ToUtf16(c.key);
    const char16_t* def = u"built-in";
    const char16_t* got = Lookup(&table, section.c_str(), key.c_str(), def);
    if (!c.expected) {
      // Pointer comparison: a miss must return the very pointer passed in, not a copy of its text.
      // This is what tells a missing key from an entry with an empty value.
      EXPECT_EQ(got, def) << Str(got);
    } else {
      EXPECT_NE(got, def);
      EXPECT_EQ(Str(got), *c.expected);
    }
  }
}

TEST_F(LanguageTableTest, StoresOnlyTheLoadedSectionInFileOrder) {
  // "x=0" comes before any header and "k=1" belongs to [a], so neither is stored. The second [a]
  // closes the section and is not stored either. "[s] ;c" opens it again for loading, because the
  // comment is ignored there, but the line keeps its full text; that is why a lookup does not
  // recognise it as the header of s.
  const std::u16string path =
      Write("x=0\r\n[a]\r\nk=1\r\n\r\n[s]\r\nk=2\r\nnote\r\n[a]\r\n[s] ;c\r\nm=3\r\n");
  LanguageTable table;
  ASSERT_TRUE(table.Load(path.c_str(), u"s"));
  std::vector<std::pair<int, std::string>> lines;
  for (const LanguageLine* l = table.FirstLine(); l != nullptr; l = l->next)
    lines.emplace_back(l->kind, Str(l->text));
  const std::vector<std::pair<int, std::string>> expected = {
      {kLanguageLineHeader, "[s]"},       {kLanguageLineEntry, "k=2"},
      {kLanguageLineOther, "note"},       {kLanguageLineHeader, "[s] ;c"},
      {kLanguageLineEntry, "m=3"}};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(Str(table.LastLine()->text), "m=3");
  // Checks the backward link as well: the line before "m=3" is the header "[s] ;c".
  EXPECT_EQ(table.LastLine()->previous->kind, kLanguageLineHeader);
}

TEST_F(LanguageTableTest, MissingFileSectionOrArgumentsGiveTheDefault) {
  LanguageTable table;
  const char16_t* def = u"默认";
  EXPECT_FALSE(table.Load((handset::Utf8ToUtf16((dir_ / "none.dat").string())).c_str(), u"s"));
  EXPECT_FALSE(table.Load(nullptr, u"s"));
  // After failed loads the table is still usable and simply has no entries.
  EXPECT_EQ(Lookup(&table, u"s", u"k", def), def);
  EXPECT_EQ(Lookup(nullptr, u"s", u"k", def), def);

  const std::u16string path = Write("[other]\r\nk=v\r\n");
  ASSERT_TRUE(table.Load(path.c_str(), u"s"));  // the section is missing: loads, empty
  EXPECT_EQ(table.FirstLine(), nullptr);
  EXPECT_EQ(Lookup(&table, u"s", u"k", def), def);
  ASSERT_TRUE(table.Load(path.c_str(), u"other"));
  EXPECT_EQ(Lookup(&table, nullptr, u"k", def), def);
  EXPECT_EQ(Lookup(&table, u"other", nullptr, def), def);
  // The entry k=v is loaded at this point, yet a null default gives null back. Callers must pass a
  // real default to get a translation.
  EXPECT_EQ(Lookup(&table, u"other", u"k", nullptr), nullptr);
  EXPECT_EQ(Lookup(&table, u"other", u"missing", def), def);
}

TEST_F(LanguageTableTest, AProgramFoldersFileIsLoadedOrThereIsNoTable) {
  // The folder is passed with its final slash, and muilng.dat is looked for directly under it.
  const std::u16string folder = handset::Utf8ToUtf16(dir_.string()) + u"/";
  EXPECT_EQ(LoadLanguageFile(folder, u"s"), nullptr);  // no muilng.dat yet
  Write("[s]\r\nk=v\r\n");
  std::unique_ptr<LanguageTable> table = LoadLanguageFile(folder, u"s");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::u16string(Lookup(table.get(), u"s", u"k", u"")), u"v");
  // A folder that does not exist gives the same null result as a folder without the file.
  EXPECT_EQ(LoadLanguageFile(folder + u"none/", u"s"), nullptr);
}

TEST_F(LanguageTableTest, LookupsShareOneResultBuffer) {
  const std::u16string path = Write("[s]\r\nmsg=Message\r\ncap=Caption\r\n");
  LanguageTable table;
  ASSERT_TRUE(table.Load(path.c_str(), u"s"));
  const char16_t* first = Lookup(&table, u"s", u"msg", u"m");
  const char16_t* second = Lookup(&table, u"s", u"cap", u"c");
  // Both hits return the same address, so the second lookup has replaced the text seen through
  // first. A caller that needs two texts at once must copy the first before asking for the second.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Str(first), "Caption");
  // A failed lookup returns its default and leaves the buffer alone.
  EXPECT_EQ(Str(Lookup(&table, u"s", u"none", u"d")), "d");
  EXPECT_EQ(Str(first), "Caption");
}

TEST_F(LanguageTableTest, ALoadEmptiesWhatWasLoadedBefore) {
  LanguageTable table;
  // The temporary path string lives until the end of the full expression, so the pointer from
  // c_str() is valid throughout Load.
  ASSERT_TRUE(table.Load(Write("[s]\r\na=1\r\n").c_str(), u"s"));
  ASSERT_TRUE(table.Load(Write("[s]\r\nb=2\r\n").c_str(), u"s"));
  EXPECT_EQ(Str(Lookup(&table, u"s", u"a", u"none")), "none");
  EXPECT_EQ(Str(Lookup(&table, u"s", u"b", u"none")), "2");
  // A load that fails on its arguments also drops the earlier lines; the old section does not stay
  // behind as a fallback.
  EXPECT_FALSE(table.Load(nullptr, u"s"));
  EXPECT_EQ(table.FirstLine(), nullptr);
}

TEST_F(LanguageTableTest, OddBytesNeverReachPastTheBuffers) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* key;
    const char* expected;
  };
  // The header is kept as bytes, because the cases append single bytes and zero units to it.
  const std::string header = Le(u"[s]\r\n");
  // The zero units are built with an explicit length of 2; without it the string constructor would
  // stop at the first zero and append nothing. In those cases the text "w" after the zero is lost,
  // but reading goes on with the next line.
  const std::vector<Case> cases = {
      {"lone odd byte at the end", header + Le(u"a=v") + "\x41", "a", "v"},
      {"zero unit ends the text of its line", header + Le(u"a=v") + std::string("\0\0", 2) +
                                                  Le(u"w\r\nb=2\r\n"),
       "b", "2"},
      {"zero unit: the line before it counts", header + Le(u"a=v") + std::string("\0\0", 2) +
                                                   Le(u"w\r\n"),
       "a", "v"},
      {"header without ]", Le(u"[s\r\na=1\r\n"), "a", nullptr},
      {"key over 127 characters",
       header + Le(std::u16string(200, u'k') + u"=v\r\n") + Le(u"b=2\r\n"), "b", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LanguageTable table;
    ASSERT_TRUE(table.Load(WriteBytes(c.bytes).c_str(), u"s"));
    const char16_t* def = u"def";
    const char16_t* got = Lookup(&table, u"s", handset::Utf8ToUtf16(c.key).c_str(), def);
    // A null expected value marks the case where the default itself must come back: "[s" has no
    // closing bracket, so no section s is found.
    if (c.expected == nullptr) EXPECT_EQ(got, def);
    else EXPECT_EQ(Str(got), c.expected);
  }
  // Unpaired surrogates are units like any other.
  {
    LanguageTable table;
    // The four bytes are the units 0xDC00 and 0xD800, a low surrogate before a high one, which
    // never form a pair. The length is explicit because the first byte is zero.
    ASSERT_TRUE(table.Load(WriteBytes(header + Le(u"a=") + std::string("\x00\xDC\x00\xD8", 4) +
                                      Le(u"\r\n")).c_str(), u"s"));
    // Compared as UTF-16, since unpaired surrogates have no valid UTF-8 form.
    EXPECT_EQ(std::u16string(Lookup(&table, u"s", u"a", u"def")), std::u16string({0xDC00, 0xD800}));
  }
  // A key as long as a whole line: looked up in full, never cut.
  LanguageTable table;
  // 251 key units, "=v" and the carriage return make 254, exactly one piece, so the line feed
  // falls into the next one. The return left at the end of the value is trimmed, which gives "v".
  const std::u16string longKey(251, u'k');
  ASSERT_TRUE(table.Load(WriteBytes(header + Le(longKey + u"=v\r\n")).c_str(), u"s"));
  EXPECT_EQ(Str(Lookup(&table, u"s", longKey.c_str(), u"def")), "v");
}

using handset::testing::kSanitized;
using handset::testing::RunWithSpareAddressSpace;

// Two million short lines in the loaded section: a 20 MB file. Lines and texts allocated
// one by one would take 160 MB; the table stays within 120 MB of address space more than
// the process had, in a child process so the limit binds only there.
TEST_F(LanguageTableTest, ASectionOfManyLinesTakesLittleMoreThanTheFile) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
  std::string text = "[s]\r\n";
  // Each line is five units, or ten bytes, so two million of them make the 20 MB.
  for (int i = 0; i < 2000000; ++i) text += "a=b\r\n";
  text += "last=found\r\n";
  const std::u16string path = Write(text);
  // 120 << 20 is 125,829,120 bytes. The file is written beforehand, so building its text does not
  // count against the allowance.
  int code = RunWithSpareAddressSpace(rlim_t{120} << 20, [&] {
    LanguageTable table;
    if (!table.Load(path.c_str(), u"s")) return 11;
    // The entry looked up stands behind the two million others, so finding it shows that the
    // section was read to its end. The codes 11 and 12 tell a failed load from a failed lookup.
    if (Str(Lookup(&table, u"s", u"last", u"none")) != "found") return 12;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
