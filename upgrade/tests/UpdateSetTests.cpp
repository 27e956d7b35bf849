// The checks of a signed update set, on sets that kvpack builds and that are then
// tampered with in each way that must be refused; kvpack verify agrees with them.
#include <gtest/gtest.h>

#include <functional>

#include "CUpdateSet.h"
#include "SetAddress.h"
#include "HostTool.h"
#include "TestFiles.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
using handset::testing::MakeTempDir;
using handset::testing::RemoveTree;

using handset::testing::ReadWhole;

std::string Kvpack() { return handset::testing::ToolPath("kvpack"); }

// Only the exit code is kept. The tests below expect 0 for success, 1 from verify for a set that
// fails its checks and 2 for input the tool refuses.
int RunTool(const std::string& command) { return handset::testing::RunShell(command).exitCode; }

void Spit(const fs::path& p, const std::string& data) { handset::testing::WriteBytes(p, handset::testing::Bytes(data)); }

// The first 64 characters of the public key file are the key in hex, two for each of its 32 bytes;
// what follows them is ignored. The caller's buffer must have room for 32 bytes.
bool Key(const fs::path& pub, uint8_t* key) {
  std::string text = ReadWhole(pub);
  return ParseHex(text.substr(0, 64), key, 32);
}

TEST(UpdateSetNames, OnlyPlainNamesStayInTheirFolder) {
  for (const char* good : {"KivCE.exe", "TarvelDb.dat", "a b.txt", "病毒库.dat"}) {
    // The check works on names in the handset's code page, so the UTF-8 literals are converted by
    // way of UTF-16 first.
    std::string ansi = handset::WideToAnsi(handset::Utf8ToUtf16(good));
    EXPECT_TRUE(IsPlainFileName(ansi)) << good;
  }
  // Two dots are refused anywhere in a name, even in "x..y", which would not leave the folder.
  // "C:a.dat" has no separator but names a file relative to another drive's current folder.
  for (const char* bad : {"", ".", "..", "..\\KivCE.exe", "sub\\a.dat", "sub/a.dat", "C:a.dat", "a\tb", "x..y",
                          "\\Windows\\coredll.dll"}) {
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  }
  // 63 bytes is the longest name accepted; 64 is one too many.
  EXPECT_FALSE(IsPlainFileName(std::string(64, 'a')));
  EXPECT_TRUE(IsPlainFileName(std::string(63, 'a')));
}

TEST(UpdateSetAddresses, NamesAreEscapedSoTheServerGetsThemWhole) {
  struct Case {
    const char* name;  // UTF-8; the set's name is its code-page form
    const char* path;  // the path the server is asked for
  };
  const Case cases[] = {
      {"KivCE.exe", "/set/KivCE.exe"},
      {"a-b_c~d.dat", "/set/a-b_c~d.dat"},
      {"病毒 #1%.dat", "/set/%E7%97%85%E6%AF%92%20%231%25.dat"},
      {"a?b+c&d.dat", "/set/a%3Fb%2Bc%26d.dat"},
  };
  for (const Case& c : cases) {
    // The address must carry the name's UTF-8 bytes, not its code-page bytes: 病 becomes %E7%97%85.
    // The name therefore passes through Unicode again on its way into the address.
    std::u16string address = SetFileAddress("http://127.0.0.1:8080/set", handset::WideToAnsi(handset::Utf8ToUtf16(c.name)));
    handset::UrlComponents parts;
    ASSERT_TRUE(SplitSetAddress(address, parts)) << c.name;
    EXPECT_EQ(handset::Utf16ToUtf8(parts.urlPath), c.path);
    // An unescaped "?" or "#" would start a query or fragment and end up here, cutting the path
    // short.
    EXPECT_EQ(parts.extraInfo, u"") << c.name;
    EXPECT_EQ(parts.port, 8080);
  }
  // A path longer than the fetch has room for.
  handset::UrlComponents parts;
  // The path comes to 262 characters: a slash, 240 letters, a slash and the 20 letters of the
  // name.
  EXPECT_FALSE(SplitSetAddress(SetFileAddress("http://a/" + std::string(240, 'x'), std::string(20, 'y')), parts));
}

TEST(UpdateSetVersions, NewerComparesMajorThenMinor) {
  struct Case {
    unsigned im, in, m, n;
    bool newer;
  };
  // The result is true when the second pair is the higher version. Equal versions are not newer,
  // and the parts compare as numbers: 1.10 is newer than 1.9, although it would sort before it as
  // text.
  const Case cases[] = {{2, 5, 3, 0, true}, {3, 0, 2, 5, false}, {3, 5, 3, 5, false},
                        {3, 5, 3, 2, false}, {1, 0, 1, 1, true}, {1, 9, 1, 10, true}};
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.im, c.in, c.m, c.n), c.newer) << c.im << "." << c.in << " " << c.m << "." << c.n;
}

// Gives each test its own temporary folder with two key pairs and two small source files, from
// which Build makes a properly signed set.
class UpdateSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("updateset");
    ASSERT_EQ(RunTool(Kvpack() + " keygen " + (dir_ / "keys").string()), 0);
    // The second pair serves to sign a set with a key that is well formed but not the trusted one.
    ASSERT_EQ(RunTool(Kvpack() + " keygen " + (dir_ / "other").string()), 0);
    // The lengths of these texts matter: the size test expects limits of 11 and 14 bytes from
    // them.
    Spit(dir_ / "KivCE.exe", "new scanner");
    Spit(dir_ / "TarvelDb.dat", "new signatures");
  }
  void TearDown() override { RemoveTree(dir_); }
  // Starts from an empty folder each time, so changes made to an earlier set cannot leak into the
  // next. The failure check is an EXPECT because ASSERT cannot be used in a function that returns
  // a value. Callers rely on the default version and on KivCE.exe being the first file.
  fs::path Build(const std::string& version = "2.0") {
    fs::path set = dir_ / "set";
    RemoveTree(set);
    EXPECT_EQ(RunTool(Kvpack() + " build --key " + (dir_ / "keys/update.key").string() + " --version " + version +
                  " --base http://127.0.0.1:1/set --out " + set.string() + " " + (dir_ / "KivCE.exe").string() + " " +
                  (dir_ / "TarvelDb.dat").string()),
              0);
    return set;
  }
  fs::path dir_;
};

// Each case changes a fresh set in one way and names the fault and file the handset's checks must
// report. The host tool's verify must then reach the same verdict on the same folder.
TEST_F(UpdateSetTest, RefusesEveryTamperedSet) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& set, const fs::path& dir)> tamper;
    SetFault fault;
    std::string file;
  };
  // Replaces the signed list with one that fits the folder's present content. A failed ASSERT in
  // here leaves only the lambda, though the test is still marked as failed.
  auto sign = [](const fs::path& set, const std::string& key) {
    ASSERT_EQ(RunTool(Kvpack() + " sign --key " + key + " " + set.string()), 0);
  };
  // The set's first file, KivCE.exe, named otherwise in kvcon.inf and in the folder, and
  // the set signed again as its maker would.
  auto renamed = [&](const std::string& name) {
    // The name is copied because the returned function runs after the call to renamed has ended;
    // sign can be held by reference, since it outlives the cases.
    return [&, name](const fs::path& set, const fs::path& dir) {
      std::string conf = ReadWhole(set / "kvcon.inf");
      // Overwrites the first file's name in place, with its closing NUL, so the length of the
      // configuration does not change. "UPDATE" takes 7 bytes and leaves the old name's "xe"
      // behind the NUL, where it is no longer part of the name.
      conf.replace(kKvConfHeaderSize, name.size() + 1, name + '\0');
      Spit(set / "kvcon.inf", conf);
      // "Kvcon.Inf" can stand beside kvcon.inf only where file names are case-sensitive; elsewhere
      // this rename would hit the configuration itself.
      fs::rename(set / "KivCE.exe", set / name);
      // With a valid signature and matching digests, only the check of the names is left to refuse
      // the set.
      sign(set, (dir / "keys/update.key").string());
    };
  };
  const Case cases[] = {
      {"untouched", [](const fs::path&, const fs::path&) {}, kSetOk, ""},
      {"a changed file", [](const fs::path& set, const fs::path&) { Spit(set / "TarvelDb.dat", "evil"); },
       kSetFileMismatch, "TarvelDb.dat"},
      {"a missing file", [](const fs::path& set, const fs::path&) { fs::remove(set / "KivCE.exe"); }, kSetFileMismatch,
       "KivCE.exe"},
      {"a changed configuration",
       [](const fs::path& set, const fs::path&) {
         std::string conf = ReadWhole(set / "kvcon.inf");
         // The set is not signed again, so the digest in the signed list no longer fits. The
         // configuration must still load, because the loop asserts that before it checks the set.
         conf[0] = 'X';
         Spit(set / "kvcon.inf", conf);
       },
       kSetConfMismatch, ""},
      {"no signed list", [](const fs::path& set, const fs::path&) { fs::remove(set / "kvcon.mft"); }, kSetNoList, ""},
      {"a signature by another key",
       [&](const fs::path& set, const fs::path& dir) { sign(set, (dir / "other/update.key").string()); },
       kSetBadSignature, ""},
      {"a list without its signature",
       [](const fs::path& set, const fs::path&) {
         std::string list = ReadWhole(set / "kvcon.mft");
         // Cuts the list at its last signature line and keeps the text above it as it was.
         Spit(set / "kvcon.mft", list.substr(0, list.rfind("ed25519 ")));
       },
       kSetBadSignature, ""},
      {"a list changed after signing",
       [](const fs::path& set, const fs::path&) {
         std::string list = ReadWhole(set / "kvcon.mft");
         // The new text is as long as the old, 11 characters, so nothing but the version differs
         // from what was signed.
         list.replace(list.find("version 2.0"), 11, "version 9.0");
         Spit(set / "kvcon.mft", list);
       },
       kSetBadSignature, ""},
      {"a signed name that climbs out",
       [&](const fs::path& set, const fs::path& dir) {
         std::string conf = ReadWhole(set / "kvcon.inf");
         std::string evil = "..\\KivCE.exe";
         conf.replace(kKvConfHeaderSize, evil.size() + 1, evil + '\0');
         Spit(set / "kvcon.inf", conf);
         // Where a backslash is an ordinary character, as on Linux, this file stays inside the
         // set's folder. The name would climb out only on the handset, where a backslash separates
         // folders.
         fs::rename(set / "KivCE.exe", set / evil);
         sign(set, (dir / "keys/update.key").string());
       },
       kSetBadName, "..\\KivCE.exe"},
      // The names the handset uses itself beside the set's files, in any letter case.
      {"the applier's backup folder", renamed("Replaced"), kSetReservedName, "Replaced"},
      {"the update folder", renamed("UPDATE"), kSetReservedName, "UPDATE"},
      // On the handset this is kvcon.inf itself, so the list names it twice.
      {"the configuration", renamed("Kvcon.Inf"), kSetBadList, "Kvcon.Inf"},
      {"the signed list", renamed("kvcon.MFT"), kSetReservedName, "kvcon.MFT"},
  };
  uint8_t key[32];
  ASSERT_TRUE(Key(dir_ / "keys/update.pub", key));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path set = Build();
    c.tamper(set, dir_);
    // Joining with an empty name leaves a separator at the end, which is needed because file names
    // are simply appended to this string.
    std::u16string folder = handset::Utf8ToUtf16((set / "").string());
    CKvConf conf;
    ASSERT_TRUE(conf.Load((folder + u"kvcon.inf").c_str()));
    // A new object for each case, since it keeps what CheckSigned read for the calls that follow.
    CUpdateSet checked;
    SetCheck check = checked.CheckSigned(folder, conf, key);
    // CheckFiles is given only the folder and takes the expected files from the list CheckSigned
    // accepted, so it must run second and only after success. Running it after a fault would also
    // overwrite the result being tested.
    if (check.fault == kSetOk) check = checked.CheckFiles(folder);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.file, c.file);
    EXPECT_EQ(RunTool(Kvpack() + " verify --pub " + (dir_ / "keys/update.pub").string() + " " + set.string()),
              c.fault == kSetOk ? 0 : 1);
  }
  // Without a trusted key nothing verifies.
  fs::path set = Build();
  std::u16string folder = handset::Utf8ToUtf16((set / "").string());
  CKvConf conf;
  ASSERT_TRUE(conf.Load((folder + u"kvcon.inf").c_str()));
  CUpdateSet unchecked;
  // The set is untouched, so the null key is the only reason for the refusal.
  EXPECT_EQ(unchecked.CheckSigned(folder, conf, nullptr).fault, kSetNoKey);
}

// Format 2 lists give the exact size of each file, which becomes its download limit. Format 1
// lists have no sizes; they still verify, and their files get one common upper limit.
TEST_F(UpdateSetTest, ListsGiveEachFilesSizeAndListsWithoutSizesStayReadable) {
  uint8_t key[32];
  ASSERT_TRUE(Key(dir_ / "keys/update.pub", key));
  struct Case {
    const char* format;
    const char* header;
    uint32_t scannerLimit, signaturesLimit;
  };
  const Case cases[] = {
      {"2", "KVSET 2\n", 11, 14},  // "new scanner", "new signatures"
      {"1", "KVSET 1\n", kMaxUnlistedSize, kMaxUnlistedSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    fs::path set = Build();
    // Build has already signed the set; this writes its list again in the wanted format.
    ASSERT_EQ(RunTool(Kvpack() + " sign --list-format " + c.format + " --key " + (dir_ / "keys/update.key").string() +
                      " " + set.string()),
              0);
    EXPECT_EQ(ReadWhole(set / "kvcon.mft").rfind(c.header, 0), 0u);
    std::u16string folder = handset::Utf8ToUtf16((set / "").string());
    CKvConf conf;
    ASSERT_TRUE(conf.Load((folder + u"kvcon.inf").c_str()));
    CUpdateSet checked;
    ASSERT_EQ(checked.CheckSigned(folder, conf, key).fault, kSetOk);
    EXPECT_EQ(checked.CheckFiles(folder).fault, kSetOk);
    // Asked only after CheckSigned has succeeded, because the limit comes from the list read
    // there.
    EXPECT_EQ(checked.FetchLimit("KivCE.exe"), c.scannerLimit);
    EXPECT_EQ(checked.FetchLimit("TarvelDb.dat"), c.signaturesLimit);
  }
}

// Parses bare lists with no signature line, so reading is tested apart from verifying.
TEST(UpdateList, ReadsSizesOnlyInTheirFormat) {
  const std::string digest(64, 'a');
  struct Case {
    std::string text;
    bool read;
    // Empty means that the list gave no size, which is not the same as a listed size of 0.
    std::optional<uint32_t> size;
    std::string name;
  };
  // In format 2 the first number is the size and the rest of the line, spaces included, is the
  // name: "0 7 x" gives size 0 and name "7 x". The largest size is 4294967295; one more no longer
  // fits 32 bits. A leading zero, a missing size or an empty name refuses the list. In format 1
  // the same "42" belongs to the name.
  const Case cases[] = {
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 42 a b.dat\n", true, 42, "a b.dat"},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 0 7 x\n", true, 0, "7 x"},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 4294967295 a\n", true, 4294967295u, "a"},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 4294967296 a\n", false, {}, ""},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 042 a\n", false, {}, ""},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " a.dat\n", false, {}, ""},
      {"KVSET 2\nversion 1.0\nsha256 " + digest + " 42 \n", false, {}, ""},
      {"KVSET 1\nversion 1.0\nsha256 " + digest + " 42 a b.dat\n", true, {}, "42 a b.dat"},
      {"KVSET 3\nversion 1.0\nsha256 " + digest + " 42 a\n", false, {}, ""},
  };
  for (const Case& c : cases) {
    unsigned major = 0, minor = 0;
    std::vector<ListedFile> files;
    std::string duplicate;
    ASSERT_EQ(ParseUpdateList(c.text, major, minor, files, duplicate), c.read) << c.text;
    // After a refusal the output arguments are not looked at.
    if (!c.read) continue;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size, c.size) << c.text;
    EXPECT_EQ(files[0].name, c.name);
  }
}

TEST_F(UpdateSetTest, TheTrustedKeyComesFromTheRegistry) {
  uint8_t key[32];
  // Expects no key to be stored yet, so one left by another test would make this fail.
  EXPECT_FALSE(ReadUpdateKey(key));
  handset::RegistryKey tarvel;
  ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kLocalMachine, kProductKey, tarvel), 0u);
  ASSERT_EQ(tarvel.SetString(kUpdateKeyValue, u"not a key"), 0u);
  EXPECT_FALSE(ReadUpdateKey(key));
  std::string pub = ReadWhole(dir_ / "keys/update.pub");
  // Stores the key file's text whole, as it stands, so the reader must cope with whatever follows
  // the 64 digits.
  ASSERT_EQ(tarvel.SetString(kUpdateKeyValue, handset::Utf8ToUtf16(pub)), 0u);
  ASSERT_TRUE(ReadUpdateKey(key));
  EXPECT_EQ(ToHex(key, 32), pub.substr(0, 64));
  // Removes the product's whole key, so that later tests again start without a trusted key.
  handset::DeleteRegistryKey(handset::RegistryRoot::kLocalMachine, kProductKey);
}

// Exit code 2 means the tool refused the request itself, as distinct from 1 for a set that was
// examined and failed.
TEST_F(UpdateSetTest, KvpackRefusesBadInput) {
  const std::string key = (dir_ / "keys/update.key").string();
  const std::string file = (dir_ / "KivCE.exe").string();
  const std::string out = (dir_ / "out").string();
  const fs::path replaced = dir_ / "named/REPLACED", update = dir_ / "named/update";
  Spit(replaced, "a file named as the applier's backup folder");
  Spit(update, "a file named as the update folder");
  // 21 letters of 2 bytes each: 189 characters once escaped.
  std::string letters;
  // In the code page the name is 42 bytes, within the 63 allowed, so it is the escaped address
  // that is too long: with the 200-letter base below, its path has 391 characters.
  for (int i = 0; i < 21; ++i) letters += "病";
  const fs::path wide = dir_ / "named" / letters;
  Spit(wide, "a name of many letters");
  // The keygen case names the folder SetUp filled, so existing keys are not overwritten. The
  // verify case names a folder that no refused build has filled.
  for (const std::string& args : {
           " build --key " + key + " --version 2 --base http://a --out " + out + " " + file,
           " build --key " + key + " --version 2.x --base http://a --out " + out + " " + file,
           " build --key " + key + " --version 70000.0 --base http://a --out " + out + " " + file,
           " build --key " + file + " --version 2.0 --base http://a --out " + out + " " + file,
           " build --key " + key + " --version 2.0 --base http://a --out " + out + " " + file + " " + file,
           " build --key " + key + " --version 2.0 --base " + std::string(330, 'a') + " --out " + out + " " + file,
           " build --key " + key + " --version 2.0 --base http://a --out " + out + " " + replaced.string(),
           " build --key " + key + " --version 2.0 --base http://a --out " + out + " " + update.string(),
           // A name whose address on the server is longer than the handset can fetch.
           " build --key " + key + " --version 2.0 --base http://a/" + std::string(200, 'p') + " --out " + out + " " +
               wide.string(),
           " build --key " + key + " --version 2.0 --base not-an-address --out " + out + " " + file,
           " keygen " + (dir_ / "keys").string(),
           " verify " + out,
       }) {
    EXPECT_EQ(RunTool(Kvpack() + args), 2) << args;
  }
  // The build commands share one output folder, so a single look after the loop shows that none of
  // them left a configuration there.
  EXPECT_FALSE(fs::exists(dir_ / "out" / "kvcon.inf"));
}

}  // namespace
