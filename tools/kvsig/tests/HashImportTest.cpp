// Hash list lines, and `kvsig import`, `list` and `verify` as built, on real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "DbWriter.h"
#include "HashDb.h"
#include "HashList.h"
#include "HostTool.h"

namespace fs = std::filesystem;
using handset::testing::ReadWhole;
using handset::testing::RunTool;
using handset::testing::ToolResult;

namespace {

// Tests the hash list code at two levels. HashLineTest calls ParseHashLine and HashDbBuilder
// directly, while KvsigImportTest runs the kvsig program in a temporary folder and judges it by
// exit status, output and file contents. SetUp first builds a signature database from one sample,
// so the commands meet a folder that already holds the other two files. The digests below are used
// throughout.
const std::string kMd5 = "44d88612fea8a8f36de82e1278abb02f";
const std::string kSha = "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f";

TEST(HashLineTest, EveryKindOfLine) {
  // The two signature kinds are separate values because the expected kind and digest bytes differ;
  // a skipped line has nothing further to compare.
  enum Want { kMd5Line, kShaLine, kSkip, kDamaged };
  struct Case {
    const char* what;
    std::string line;
    Want want;
    uint64_t size = 0;
    const char* nameOrProblem = "";  // the name (code page 936 is ASCII here) or a piece of the reason
  } cases[] = {
      {"MD5", kMd5 + ":68:Eicar.Test.File", kMd5Line, 68, "Eicar.Test.File"},
      {"SHA-256 in capitals", "275A021BBFB6489E54D471899F7DB9D1663FC695EC2FE2A2C4538AABF651FD0F:68:Eicar", kShaLine, 68,
       "Eicar"},
      {"SHA-256 of any size", kSha + ":*:Any.Size", kShaLine, HashDb::kAnySize, "Any.Size"},
      {"a line ended by CR LF", kMd5 + ":68:Dos.Line\r", kMd5Line, 68, "Dos.Line"},
      {"a size of 20 digits at most", kMd5 + ":18446744073709551614:Huge", kMd5Line, 18446744073709551614ull, "Huge"},
      {"blank", "", kSkip},
      {"spaces and tabs", " \t \r", kSkip},
      {"comment", "# " + kMd5 + ":68:Commented", kSkip},
      {"bad hex", "44d88612fea8a8f36de82e1278abb0zf:68:Bad", kDamaged, 0, "not hexadecimal"},
      {"a space before the hash", " " + kMd5 + ":68:Bad", kDamaged, 0, "not hexadecimal"},
      {"31 digits", kMd5.substr(1) + ":68:Short", kDamaged, 0, "has 31 digits"},
      {"40 digits (SHA-1)", kMd5 + "01234567:68:Sha1", kDamaged, 0, "has 40 digits"},
      {"hash only", kMd5, kDamaged, 0, "expected HASH:SIZE:NAME"},
      {"no name field", kMd5 + ":68", kDamaged, 0, "expected HASH:SIZE:NAME"},
      {"empty name", kMd5 + ":68:", kDamaged, 0, "name is missing"},
      {"empty size", kMd5 + "::Name", kDamaged, 0, "size is missing"},
      {"size zero", kMd5 + ":0:Empty", kDamaged, 0, "size 0"},
      {"negative size", kMd5 + ":-68:Minus", kDamaged, 0, "not a number"},
      {"size with a unit", kMd5 + ":68k:Unit", kDamaged, 0, "not a number"},
      {"size beyond 64 bits", kMd5 + ":18446744073709551616:Huge", kDamaged, 0, "too large"},
      {"any size with MD5", kMd5 + ":*:Any", kDamaged, 0, "only with a SHA-256"},
      {"a fourth field", kMd5 + ":68:Name:73", kDamaged, 0, "more fields"},
      {"a control character in the name", kMd5 + ":68:Bell\a", kDamaged, 0, "control character"},
      {"a name that is not UTF-8", kMd5 + ":68:Bad\xff", kDamaged, 0, "not UTF-8"},
      {"a name outside code page 936", kMd5 + ":68:Smile\xf0\x9f\x98\x80", kDamaged, 0, "code page 936"},
      {"a part longer than a name record", kMd5 + ":68:Win." + std::string(33, 'x'), kDamaged, 0, "longer than 32"},
  };
  for (const Case& c : cases) {
    kvsig::HashSignature s;
    std::string problem;
    kvsig::HashLine got = kvsig::ParseHashLine(c.line, s, problem);
    switch (c.want) {
      case kMd5Line:
      case kShaLine:
        // An ASSERT, since the fields compared below mean nothing when the line was not accepted.
        ASSERT_EQ(got, kvsig::HashLine::kSignature) << c.what << ": " << problem;
        EXPECT_EQ(s.kind, c.want == kMd5Line ? HashDb::kMd5 : HashDb::kSha256) << c.what;
        EXPECT_EQ(s.size, c.size) << c.what;
        EXPECT_EQ(s.name, c.nameOrProblem) << c.what;
        // The first and last bytes show that digits are paired high half first and that the digest
        // ends at its kind's length: index 15 for MD5, 31 for SHA-256.
        EXPECT_EQ(s.digest[0], c.want == kMd5Line ? 0x44 : 0x27) << c.what;
        EXPECT_EQ(s.digest[HashDb::DigestSize(s.kind) - 1], c.want == kMd5Line ? 0x2f : 0x0f) << c.what;
        break;
      case kSkip:
        EXPECT_EQ(got, kvsig::HashLine::kSkipped) << c.what;
        break;
      case kDamaged:
        EXPECT_EQ(got, kvsig::HashLine::kDamaged) << c.what;
        // Looks for a piece of the reason, so that a line damaged in one way cannot pass by being
        // refused for another.
        EXPECT_NE(problem.find(c.nameOrProblem), std::string::npos) << c.what << ": " << problem;
        break;
    }
  }
}

TEST(HashLineTest, ADuplicateKeepsTheLaterName) {
  auto parse = [](const std::string& line) {
    kvsig::HashSignature s;
    std::string problem;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and this lambda has to
    // return a signature.
    EXPECT_EQ(kvsig::ParseHashLine(line, s, problem), kvsig::HashLine::kSignature) << line;
    return s;
  };
  kvsig::HashDbBuilder builder;
  EXPECT_TRUE(builder.Add(parse(kMd5 + ":68:First.Name")));
  EXPECT_TRUE(builder.Add(parse(kMd5 + ":69:Other.Size")));  // another size: another signature
  // False says that the key was known; the name is replaced all the same, which the last line of
  // the test checks.
  EXPECT_FALSE(builder.Add(parse(kMd5 + ":68:Later.Name")));
  EXPECT_TRUE(builder.Add(parse(kSha + ":68:Sha.Name")));
  // Four calls of Add, but the first and third share kind, size and digest.
  EXPECT_EQ(builder.Count(), 3u);
  std::vector<uint8_t> image;
  ASSERT_TRUE(builder.Image(image, nullptr));
  HashDb db;
  ASSERT_TRUE(db.Load(image.data(), image.size()));
  ASSERT_EQ(db.Count(HashDb::kMd5), 2u);
  // Parsed only to get the digest in bytes; its name "x" plays no part.
  kvsig::HashSignature s = parse(kMd5 + ":68:x");
  int64_t at = db.Find(HashDb::kMd5, 68, s.digest);
  ASSERT_GE(at, 0);
  EXPECT_EQ(db.Name(db.At(HashDb::kMd5, static_cast<size_t>(at))), u"Later.Name");
}

// Gives each test a temporary folder of its own, which is also where kvsig runs, so paths such as
// "db" are relative to it.
class KvsigImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("kvsig-import");
    Put("sample", "harmless sample");
    ToolResult built = Kvsig({"build", "--out", "db", "Test.Sampled.a=sample"});
    ASSERT_EQ(built.exitCode, 0) << built.err;
  }
  void TearDown() override { handset::testing::RemoveTree(dir_); }

  void Put(const std::string& name, const std::string& text) {
    handset::testing::WriteBytes(dir_ / name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  ToolResult Kvsig(const std::vector<std::string>& args) { return RunTool("kvsig", args, dir_); }
  // Returns just the hash lines of the listing, in their order. Signature lines begin with an
  // index number and so match neither prefix.
  std::vector<std::string> HashLines() {
    ToolResult listed = Kvsig({"list", "db"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> lines;
    size_t at = 0;
    // A line counts only with its line feed; text after the last one would be dropped.
    for (size_t end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = listed.out.substr(at, end - at);
      // rfind with position 0 looks only at the start of the line, which makes it a prefix test.
      if (line.rfind("md5 ", 0) == 0 || line.rfind("sha256 ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  fs::path dir_;
};

TEST_F(KvsigImportTest, ImportsMergesListsAndVerifies) {
  // Mixes a comment, a blank line and both kinds of line ending, none of which may show in the
  // result.
  Put("a.hdb", "# public list\n\n" + kMd5 + ":68:Eicar.Md5\r\n" + kMd5 + ":1000:Other.Size\n");
  // The last line has no line feed and must be read all the same.
  Put("b.hsb", kSha + ":*:Eicar.Any\n" + kSha + ":68:Eicar.Sized");
  ToolResult r = Kvsig({"import", "--out", "db", "a.hdb", "b.hsb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The listing follows the database's order, not that of the lists. Sizes sort as numbers, 68
  // before 1000, and "*" comes after every real size, though it was imported first.
  EXPECT_EQ(HashLines(), (std::vector<std::string>{"md5 " + kMd5 + ":68:Eicar.Md5", "md5 " + kMd5 + ":1000:Other.Size",
                                                    "sha256 " + kSha + ":68:Eicar.Sized",
                                                    "sha256 " + kSha + ":*:Eicar.Any"}));
  ToolResult verified = Kvsig({"verify", "db"});
  EXPECT_EQ(verified.exitCode, 0) << verified.out;
  EXPECT_NE(verified.out.find("TarvelDbHash.dat: OK (2 MD5, 2 SHA-256 signatures)"), std::string::npos) << verified.out;
  // The sampled files are left as they were.
  EXPECT_NE(Kvsig({"list", "db"}).out.find(" Test.Sampled.a\n"), std::string::npos);

  // A second import merges: the same hash and size takes the later name, the rest stays.
  Put("c.hdb", kMd5 + ":68:Renamed.Later\n" + "900150983cd24fb0d6963f7d28e17f72:3:Abc.New\n");
  r = Kvsig({"import", "--out", "db", "c.hdb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> merged = HashLines();
  // The new MD5 entry comes first because its size, 3, is the smallest.
  EXPECT_EQ(merged, (std::vector<std::string>{"md5 900150983cd24fb0d6963f7d28e17f72:3:Abc.New",
                                               "md5 " + kMd5 + ":68:Renamed.Later", "md5 " + kMd5 + ":1000:Other.Size",
                                               "sha256 " + kSha + ":68:Eicar.Sized",
                                               "sha256 " + kSha + ":*:Eicar.Any"}));

  // What list prints is a list again: imported into a new folder, it makes the same file.
  std::string relisted;
  // Cuts off the "md5 " or "sha256 " in front. MD5 lines may go into a .hsb file here, as the
  // number of digits decides the kind and not the file's ending.
  for (const std::string& line : merged) relisted += line.substr(line.find(' ') + 1) + "\n";
  Put("relisted.hsb", relisted);
  r = Kvsig({"import", "--out", "copy", "relisted.hsb"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One file grew over two imports with a rename, the other was made at once. Equal bytes show
  // that neither the history nor a replaced name leaves a trace in the file.
  EXPECT_EQ(ReadWhole(dir_ / "copy" / "TarvelDbHash.dat"), ReadWhole(dir_ / "db" / "TarvelDbHash.dat"));
  // This folder has no signature files, and list must accept that as long as a hash database is
  // there.
  ToolResult onlyHashes = Kvsig({"list", "copy"});
  EXPECT_EQ(onlyHashes.exitCode, 0) << onlyHashes.err;
  std::string expected;
  for (const std::string& line : merged) expected += line + "\n";
  EXPECT_EQ(onlyHashes.out, expected);
}

// list takes one file of a database folder too, and lists that file.
TEST_F(KvsigImportTest, ListReadsTheFileItIsGiven) {
  Put("a.hdb", kMd5 + ":68:Eicar.Md5\n");
  ASSERT_EQ(Kvsig({"import", "--out", "db", "a.hdb"}).exitCode, 0);
  // The first line of the listing is the one sample's signature; the hash lines follow after it.
  const std::string signature = Kvsig({"list", "db"}).out.substr(0, Kvsig({"list", "db"}).out.find('\n') + 1);
  ASSERT_NE(signature.find(" Test.Sampled.a\n"), std::string::npos) << signature;
  const std::string hash = "md5 " + kMd5 + ":68:Eicar.Md5\n";
  // The copy's name says nothing about its kind, so list has to find that out from the contents.
  fs::copy_file(dir_ / "db" / "TarvelDbHash.dat", dir_ / "hashes.bin");
  struct Case {
    std::string path;
    int status;
    std::string out;
  } cases[] = {
      {"db", 0, signature + hash},
      {"db/TarvelDb.dat", 0, signature},
      {"db/TarvelDbInfo.dat", 0, signature},
      {"db/TarvelDbHash.dat", 0, hash},
      {"hashes.bin", 0, hash},  // a hash database under another name
      {"a.hdb", 2, ""},         // neither kind of database
      {"db/none.dat", 2, ""},
  };
  for (const Case& c : cases) {
    ToolResult r = Kvsig({"list", c.path});
    EXPECT_EQ(r.exitCode, c.status) << c.path << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.path;
    // Something is on stderr exactly when the status is not 0. For "hashes.bin" this also means
    // that trying out the kind of file makes no noise.
    EXPECT_EQ(r.err.empty(), c.status == 0) << c.path << ": " << r.err;
  }
}

TEST_F(KvsigImportTest, ADamagedLineOrDatabaseWritesNothing) {
  Put("good.hdb", kMd5 + ":68:Eicar.Md5\n");
  ASSERT_EQ(Kvsig({"import", "--out", "db", "good.hdb"}).exitCode, 0);
  std::string before = ReadWhole(dir_ / "db" / "TarvelDbHash.dat");

  // The damaged lines are the third and fifth: the blank line and the comment are counted too.
  // Dropping two characters of the SHA-256 digest leaves 62 digits.
  Put("bad.hsb", kSha + ":68:Fine\n\n" + kSha + ":0:Zero\n# note\n" + kSha.substr(2) + ":5:Short\n");
  // The good list comes first, so its signature is already in the builder when the damage is found
  // and still must not reach the file.
  ToolResult r = Kvsig({"import", "--out", "db", "good.hdb", "bad.hsb"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("bad.hsb:3: size 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad.hsb:5: the hash has 62 digits"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 damaged lines; nothing was written"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWhole(dir_ / "db" / "TarvelDbHash.dat"), before);
  // A new folder is not even made.
  EXPECT_EQ(Kvsig({"import", "--out", "fresh", "bad.hsb"}).exitCode, 2);
  // Import creates the folder only after all the lists have passed.
  EXPECT_FALSE(fs::exists(dir_ / "fresh"));

  // A damaged database is not merged into (its entries would be lost), and verify says so.
  std::string damaged = before;
  // Flips a single bit and keeps the length, so only a check of the contents can notice it.
  damaged[40] ^= 1;
  Put("db/TarvelDbHash.dat", damaged);
  r = Kvsig({"import", "--out", "db", "good.hdb"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("TarvelDbHash.dat is damaged (its trailer does not match)"), std::string::npos) << r.err;
  // The damaged file must stay as it is, not be replaced by a database made from the list alone.
  EXPECT_EQ(ReadWhole(dir_ / "db" / "TarvelDbHash.dat"), damaged);
  ToolResult verified = Kvsig({"verify", "db"});
  EXPECT_EQ(verified.exitCode, 1);
  // Damage in the hash database does not spoil the verdict on the other files.
  EXPECT_NE(verified.out.find("TarvelDb.dat: OK"), std::string::npos) << verified.out;
  EXPECT_NE(verified.out.find("TarvelDbHash.dat: DAMAGED (its trailer does not match)"), std::string::npos)
      << verified.out;
  // The signature pair is still intact here; the status comes from the hash database alone.
  EXPECT_EQ(Kvsig({"list", "db"}).exitCode, 2);

  // Nothing is left beside the database by any of this.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "db")) names.push_back(entry.path().filename().string());
  // A directory iterator gives the names in no particular order, so they are sorted before the
  // comparison. A temporary file left over from writing would show up as a fourth name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TarvelDb.dat", "TarvelDbHash.dat", "TarvelDbInfo.dat"}));
}

}  // namespace
