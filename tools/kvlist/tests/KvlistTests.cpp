// kvlist on host files: export to CSV, import from CSV, and the refusals that name their line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostTool.h"
#include "ListCsv.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
using handset::testing::MakeTempDir;
using handset::testing::RemoveTree;

class KvlistTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("kvlist"); }
  void TearDown() override { RemoveTree(dir_); }
  int Kvlist(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    handset::testing::ToolResult result = handset::testing::RunShell(handset::testing::ToolPath("kvlist") + " " + args);
    if (out) *out = result.out;
    if (err) *err = result.err;
    return result.exitCode;
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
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
  list.LoadBlackList(handset::Utf8ToUtf16((dir_ / "Kvcfw.lst").string()));
  list.AppendEntry(MakeBlockEntry(u"Zhang, \"Boss\"", u"13700000001"));
  list.AppendEntry(MakeBlockEntry(u"\u5317\u4eac", u"0108*"));
  list.AppendEntry(MakeBlockEntry(u"", u"+86 10"));
  ASSERT_TRUE(list.SaveBlackList());
  std::string csv;
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "Kvcfw.lst"), &csv), 0);
  EXPECT_EQ(csv, "name,number\n\"Zhang, \"\"Boss\"\"\",\"13700000001\"\n\"\xe5\x8c\x97\xe4\xba\xac\",\"0108*\"\n\"\",\"+86 10\"\n");
  Write(dir_ / "list.csv", csv);
  ASSERT_EQ(Kvlist("import " + Q(dir_ / "list.csv") + " " + Q(dir_ / "copy.lst")), 0);
  EXPECT_EQ(Read(dir_ / "copy.lst"), Read(dir_ / "Kvcfw.lst"));
  // Plain CSV without the header and with CRLF line ends, as a spreadsheet writes it.
  Write(dir_ / "plain.csv", "Li,13900000009\r\nWang,010*\r\n");
  ASSERT_EQ(Kvlist("import " + Q(dir_ / "plain.csv") + " " + Q(dir_ / "plain.lst")), 0);
  ASSERT_EQ(Kvlist("export " + Q(dir_ / "plain.lst"), &csv), 0);
  EXPECT_EQ(csv, "name,number\n\"Li\",\"13900000009\"\n\"Wang\",\"010*\"\n");
}

TEST_F(KvlistTest, RefusedRecordsAreNamedByLineAndNothingIsWritten) {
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
  EXPECT_EQ(Kvlist("import " + Q(dir_ / "missing.csv") + " " + Q(dir_ / "keep.lst")), 2);
  EXPECT_EQ(Kvlist("export " + Q(dir_ / "missing.lst")), 2);
  EXPECT_EQ(Kvlist("export"), 2);
  EXPECT_EQ(Kvlist("--help"), 0);
}

}  // namespace
