// kvlist on host files: export to CSV, import from CSV, and the refusals that name their line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostTool.h"
#include "ListCsv.h"
#include "Sanitizers.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
using handset::testing::MakeTempDir;
using handset::testing::RemoveTree;

// Each test gets a temporary folder of its own, puts list or CSV files into it, runs the kvlist
// tool as a separate process and checks its exit code, its output and the bytes left on disk.
// Lists come either from BlockList directly or from an import, so export and import are checked
// against each other as well as against fixed texts.
class KvlistTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("kvlist"); }
  void TearDown() override { RemoveTree(dir_); }
  // The arguments go through a shell as one line of text, so a path in them has to pass through Q
  // first. A null out or err drops that stream.
  int Kvlist(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    handset::testing::ToolResult result = handset::testing::RunShell(handset::testing::ToolPath("kvlist") + " " + args);
    if (out) *out = result.out;
    if (err) *err = result.err;
    return result.exitCode;
  }

  // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
  // empty string, the same as an empty file.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
  // the tool run that follows sees all the text.
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Single quotes keep the shell from splitting or expanding the path, which must hold no single
  // quote itself.
  std::string Q(const fs::path& p) {
    std::string quoted = "'";
    quoted += p.string();
    quoted += '\'';
    return quoted;
  }
  fs::path dir_;
};

TEST_F(KvlistTest, AListGoesToCsvAndBackUnchanged) {
  BlockList list;
  // The file does not exist yet, so the result is not checked; the call gives the list the path
  // that SaveBlackList writes to.
  list.LoadBlackList(handset::Utf8ToUtf16((dir_ / "Kvcfw.lst").string()));
  // The comma needs a quoted field, and the inner quotes come out doubled.
  list.AppendEntry(MakeBlockEntry(u"Zhang, \"Boss\"", u"13700000001"));
  list.AppendEntry(MakeBlockEntry(u"\u5317\u4eac", u"0108*"));
  // Texts a spreadsheet would run as formulas go out behind an apostrophe, and come back
  // without it.
  list.AppendEntry(MakeBlockEntry(u"=HYPERLINK(1)", u"+8610"));
  // This text has an apostrophe of its own. Export makes it "''@home" and import takes one off; if
  // export left it as it is, import would return "@home".
  list.AppendEntry(MakeBlockEntry(u"'@home", u"#21#"));
  ASSERT_TRUE(list.SaveBlackList());
  std::string csv;
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "Kvcfw.lst"), &csv), 0);
  // The rule holds for numbers too: "+8610" gains an apostrophe, while "0108*" and "#21#" begin
  // with harmless characters and stay as they are.
  EXPECT_EQ(csv,
            "name,number\n\"Zhang, \"\"Boss\"\"\",\"13700000001\"\n\"\xe5\x8c\x97\xe4\xba\xac\",\"0108*\"\n"
            "\"'=HYPERLINK(1)\",\"'+8610\"\n\"''@home\",\"#21#\"\n");
  Write(dir_ / "list.csv", csv);
  ASSERT_EQ(Kvlist("import " + Q(dir_ / "list.csv") + " " + Q(dir_ / "copy.lst")), 0);
  EXPECT_EQ(Read(dir_ / "copy.lst"), Read(dir_ / "Kvcfw.lst"));
  // Plain CSV without the header and with CRLF line ends, as a spreadsheet writes it.
  Write(dir_ / "plain.csv", "Li,13900000009\r\nWang,010*\r\n");
  // The first record is an entry here because it is not the header, and the carriage return
  // belongs to the line end; left in the number it would be refused.
  ASSERT_EQ(Kvlist("import " + Q(dir_ / "plain.csv") + " " + Q(dir_ / "plain.lst")), 0);
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "plain.lst"), &csv), 0);
  EXPECT_EQ(csv, "name,number\n\"Li\",\"13900000009\"\n\"Wang\",\"010*\"\n");
}

// Export never sends a control character raw, whatever a list written elsewhere holds.
TEST_F(KvlistTest, ExportShowsControlCharactersEscaped) {
  BlockList list;
  list.LoadBlackList(handset::Utf8ToUtf16((dir_ / "odd.lst").string()));
  // AppendEntry takes characters and a number that import refuses, which is how such a list gets
  // onto the disk here.
  list.AppendEntry(MakeBlockEntry(u"\x1b]0;x\x07\rEvil\u009b", u"-1"));
  ASSERT_TRUE(list.SaveBlackList());
  std::string csv;
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "odd.lst"), &csv), 0);
  EXPECT_EQ(csv, "name,number\n\"\\x1b]0;x\\x07\\rEvil\\u009b\",\"'-1\"\n");
}

// Import takes what the list editor takes: a byte-order mark before the header is no
// part of it, and only a regular file of bounded size is read, never waited on.
TEST_F(KvlistTest, ImportTakesAByteOrderMarkAndReadsOnlyBoundedRegularFiles) {
  // If the mark stayed in the first field, the header would not be recognized and "number" would
  // be refused as a number with letters.
  Write(dir_ / "bom.csv", "\xEF\xBB\xBFname,number\nLi,13900000009\n");
  ASSERT_EQ(Kvlist("import " + Q(dir_ / "bom.csv") + " " + Q(dir_ / "bom.lst")), 0);
  std::string csv;
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "bom.lst"), &csv), 0);
  EXPECT_EQ(csv, "name,number\n\"Li\",\"13900000009\"\n");

  // No process ever opens this FIFO for writing, so a blocking open in the tool would hang the
  // test.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.csv").c_str(), 0600), 0);
  // With the 12 bytes of the header line and the 5 of "Li,1" and its line end, the file is 17
  // bytes over the bound.
  std::string big(8 * 1024 * 1024, ' ');
  Write(dir_ / "big.csv", "name,number\nLi,1\n" + big);
  fs::create_directories(dir_ / "folder.csv");
  struct Case {
    const char* what;
    fs::path csv;
    const char* error;
  } cases[] = {
      {"an endless device", "/dev/zero", "is not a regular file"},
      {"a FIFO", dir_ / "fifo.csv", "is not a regular file"},
      {"a folder", dir_ / "folder.csv", "is not a regular file"},
      {"a file over the bound", dir_ / "big.csv", "is larger than 8 MiB"},
  };
  for (const Case& c : cases) {
    // Within 1 GiB of address space, so that reading the endless device ends the tool, not
    // the machine's memory (a sanitizer reserves more than that; the plain build runs first).
    const rlim_t limit = handset::testing::kSanitized ? 0 : rlim_t{1} << 30;
    // The arguments are passed as a list here, not as shell text, so they are not quoted with Q.
    auto r = handset::testing::RunTool("kvlist", {"import", c.csv.string(), (dir_ / "out.lst").string()}, {}, limit);
    EXPECT_EQ(r.exitCode, 2) << c.what;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.what << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.lst")) << c.what;
  }
}

TEST_F(KvlistTest, RefusedRecordsAreNamedByLineAndNothingIsWritten) {
  // The explicit length 4 keeps the zero bytes, at which a plain C string would end.
  Write(dir_ / "keep.lst", std::string("\x01\x00\x00\x00", 4) + std::string(88, 'k'));
  const std::string before = Read(dir_ / "keep.lst");
  struct Case {
    const char* what;
    std::string csv;
    std::string error;
  } cases[] = {
      {"name too long", "name,number\nok,1\nabcdefghijklmnopqrstuvwx,2\n", "line 3: the name has 24 characters; at most 23 fit"},
      {"number too long", "a,12345678901234567890\n", "line 1: the number has 20 characters; at most 19 fit"},
      {"three fields", "a,1\nb,2,3\n", "line 2: a record has two fields, name and number; this one has 3"},
      {"one field", "a\n", "line 1: a record has two fields, name and number; this one has 1"},
      {"not UTF-8", "a,1\n\xff\xfe,2\n", "line 2: the text is not UTF-8"},
      {"a zero", std::string("a,1\x00", 4) + "2\n", "line 1: the text holds a zero character"},
      {"open quote", "a,1\n\"b,2\n", "line 3:"},
      {"quoted line break counts from its start", "\"a\nb\",1\nc,123456789012345678901\n",
       "line 3: the number has 21 characters"},
      // The list editor's rules.
      {"a lone star", "a,*\n", "line 1: a number range ends with one \"*\""},
      {"a star inside", "a,13*9\n", "line 1: a number range ends with one \"*\""},
      {"a short range", "a,1*\n", "line 1: a number range ends with one \"*\""},
      {"letters in the number", "a,139abc\n", "line 1: a number holds only digits"},
      {"a space in the number", "a,+86 10\n", "line 1: a number holds only digits"},
      {"no name", "\"\",139\n", "line 1: a name and a number are both needed"},
      {"no number", "a,\n", "line 1: a name and a number are both needed"},
      {"escape", "\"a\x1b[2J\",1\n", "line 1: the text holds a control character"},
      {"bell", "a\x07,1\n", "line 1: the text holds a control character"},
      {"carriage return inside", "\"a\rb\",1\n", "line 1: the text holds a control character"},
      {"tab", "a\tb,1\n", "line 1: the text holds a control character"},
      {"C1 control", "a\xc2\x9b,1\n", "line 1: the text holds a control character"},
      {"direction mark", "a\xe2\x80\xae,1\n", "line 1: the text holds a control character"},
      {"a number twice", "a,139\nb,222\nc,139\n", "line 3: the number is already on line 1"},
  };
  for (const Case& c : cases) {
    Write(dir_ / "in.csv", c.csv);
    std::string err;
    EXPECT_EQ(Kvlist("import " + Q(dir_ / "in.csv") + " " + Q(dir_ / "keep.lst"), nullptr, &err), 1) << c.what;
    EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
    EXPECT_EQ(Read(dir_ / "keep.lst"), before) << c.what;
  }
  // Every refused line is named, not only the first.
  Write(dir_ / "in.csv", "abcdefghijklmnopqrstuvwxyz,1\nok,2\nb,123456789012345678901\n");
  std::string err;
  EXPECT_EQ(Kvlist("import " + Q(dir_ / "in.csv") + " " + Q(dir_ / "keep.lst"), nullptr, &err), 1);
  EXPECT_NE(err.find("line 1:"), std::string::npos) << err;
  EXPECT_NE(err.find("line 3:"), std::string::npos) << err;
  // A file that cannot be read gives 2, apart from the 1 of refused CSV. A missing list is an
  // error for export, though import accepts one as its target.
  EXPECT_EQ(Kvlist("import " + Q(dir_ / "missing.csv") + " " + Q(dir_ / "keep.lst")), 2);
  EXPECT_EQ(Kvlist("export " + Q(dir_ / "missing.lst")), 2);
  EXPECT_EQ(Kvlist("export"), 2);
  EXPECT_EQ(Kvlist("--help"), 0);
}

}  // namespace
