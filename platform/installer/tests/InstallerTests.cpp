// The installer driven as `handset install` / `handset uninstall` on a device of its own,
// with a package folder holding a setup library that logs its hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "DeviceState.h"
#include "HostTool.h"
#include "TempDevice.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "Sanitizers.h"

namespace fs = std::filesystem;
using handset::RegistryKey;
using handset::RegistryRoot;
using handset::testing::DeviceChanges;
using handset::testing::RunHandset;

namespace {

// The raw string keeps its backslashes, so the JSON reader sees "\\" and decodes one. The entries
// are varied on purpose: a source in a subfolder, a target outside the installation folder, long
// and short root names, a value with an empty name and a kept setting. The tests below compare
// against these exact names and texts.
constexpr const char* kManifest = R"({"name": "Demo", "installDir": "\\Program Files\\Demo", "setup": "setupfixture.dll",
  "files": [{"source": "a.exe", "folder": "%InstallDir%\\Bin"}, {"source": "b.txt", "folder": "\\Windows"},
            {"source": "pics/p.png", "folder": "%InstallDir%\\Bin\\pictures"}],
  "registry": [{"key": "HKEY_CURRENT_USER\\Software\\Demo", "value": "On", "dword": 1, "keep": true},
               {"key": "HKLM\\Services\\Demo", "value": "Dll", "sz": "%InstallDir%\\Bin\\a.exe"},
               {"key": "HKEY_CLASSES_ROOT\\CLSID\\{D}\\InprocServer32", "value": "", "sz": "a.exe"}],
  "shortcuts": [{"name": "Demo", "folder": "\\Windows\\Start Menu\\Programs", "target": "%InstallDir%\\Bin\\a.exe"}]})";

class InstallerTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    package_ = root_.parent_path() / (root_.filename().string() + "-package");
    MakePackage();
  }
  // The package folder as every test begins with it.
  void MakePackage() const {
    handset::testing::RemoveTree(package_);
    fs::create_directories(package_);
    Write("package.json", kManifest);
    Write("a.exe", "program");
    Write("b.txt", "beside the system");
    fs::create_directories(package_ / "pics");
    Write("pics/p.png", "picture");
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/installer/setupfixture.dll", package_ / "setupfixture.dll");
  }
  void TearDown() override {
    handset::testing::RemoveTree(package_);
    DeviceTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) const { std::ofstream(package_ / name) << text; }

  handset::testing::ToolResult Install() const { return RunHandset(root_, {"install", package_.string()}); }
  handset::testing::ToolResult Uninstall() const { return RunHandset(root_, {"uninstall", "Demo"}); }

  static std::string Calls() {
    RegistryKey key;
    std::u16string calls;
    if (RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\SetupFixture", key) == 0) key.GetString(u"Calls", calls);
    return handset::Utf16ToUtf8(calls);
  }
  static void ClearCalls() { handset::DeleteRegistryKey(RegistryRoot::kCurrentUser, u"Software\\SetupFixture"); }
  static void Answer(const char16_t* hook, uint32_t answer) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\SetupFixture", key), 0u);
    key.SetDword(std::u16string(u"Answer") + hook, answer);
  }
  static bool Exists(const char16_t* path) { return handset::GetFileAttributes(path) != handset::kInvalidAttributes; }
  static bool HasValue(RegistryRoot root, const char16_t* key, const char16_t* value) {
    RegistryKey k;
    return RegistryKey::Open(root, key, k) == 0 && k.QueryValue(value, nullptr, nullptr, nullptr) == 0;
  }
  // Every path of the store, for comparing the device before and after.
  std::set<std::string> StoreTree() const {
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(Store())) tree.insert(entry.path().string());
    return tree;
  }
  // The device as DeviceState.h takes it down, to compare before and after.
  std::map<std::string, std::string> DeviceState() const { return handset::testing::DeviceStateOf(Store()); }
  // `handset install` of the package, killed by SIGKILL when it is about to make its n-th
  // journalled change; the shell's exit code, 137 for the kill.
  int InstallKilledAt(int n) const {
    return handset::testing::RunShell("HANDSET_KILL_AT=installer-change:" + std::to_string(n) + " " +
                                      handset::testing::ToolPath("handset") + " --device " +
                                      handset::testing::ShellQuote(root_.string()) + " install " +
                                      handset::testing::ShellQuote(package_.string()) + " >/dev/null 2>&1")
        .exitCode;
  }
  // Files the installer left beside the ones it placed; there must be none.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(Store())) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".~inst", 0) == 0 || name.rfind(".~old", 0) == 0 || name.ends_with(".journal") ||
          name.ends_with(".new"))
        left.push_back(entry.path().string());
    }
    return left;
  }

  fs::path package_;
};

TEST_F(InstallerTest, InstallsAroundTheHooksAndRemovesWhatItRecorded) {
  std::set<std::string> fresh = StoreTree();
  auto first = Install();
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(Calls(), "Install_Init(1,0,\\Program Files\\Demo);Install_Exit(\\Program Files\\Demo,0,0,0,0,0);");
  // The steps in the installer's order, the last line naming the package.
  for (const char* step : {"setup library: setupfixture.dll", "Install_Init: continue", "file: \\Program Files\\Demo\\Bin\\a.exe",
                           "registry: HKEY_LOCAL_MACHINE\\Services\\Demo\\Dll", "shortcut: \\Windows\\Start Menu\\Programs\\Demo.lnk",
                           "Install_Exit:"})
    EXPECT_NE(first.out.find(step), std::string::npos) << step << "\n" << first.out;
  // The loop above proves only that the steps appear; comparing the first positions proves that
  // the hooks enclose the items.
  EXPECT_LT(first.out.find("Install_Init"), first.out.find("file:"));
  EXPECT_LT(first.out.find("shortcut:"), first.out.find("Install_Exit"));
  EXPECT_TRUE(first.out.ends_with("installed: Demo\n")) << first.out;
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Program Files/Demo/Bin/a.exe"), "program");
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Windows/b.txt"), "beside the system");
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Program Files/Demo/Bin/pictures/p.png"), "picture");
  // The number is the length of the quoted target that follows "#": 29 characters of path plus two
  // quotes make 31.
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Windows/Start Menu/Programs/Demo.lnk"),
            "31#\"\\Program Files\\Demo\\Bin\\a.exe\"");
  RegistryKey services;
  std::u16string dll;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Services\\Demo", services), 0u);
  services.GetString(u"Dll", dll);
  EXPECT_EQ(dll, u"\\Program Files\\Demo\\Bin\\a.exe");

  // Again over the first: the hook hears of the earlier installation, a kept setting the
  // user changed stays as the user set it.
  {
    // The inner scope ends this key object before the second installation and leaves the name free
    // for the check after it.
    RegistryKey demo;
    ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Demo", demo), 0u);
    demo.SetDword(u"On", 0);
  }
  // Otherwise the log would still begin with the first installation's "Install_Init(1,0," and the
  // prefix check below would fail.
  ClearCalls();
  auto again = Install();
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // The 17 characters are exactly "Install_Init(1,1,". The second argument was 0 for the first
  // installation and is 1 now that an earlier one is recorded.
  EXPECT_EQ(Calls().substr(0, 17), "Install_Init(1,1,");
  // Neither the manifest's 1 nor the user's 0, so a read that fails cannot pass for a kept
  // setting.
  uint32_t on = 9;
  RegistryKey demo;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\Demo", demo), 0u);
  demo.GetDword(u"On", on);
  EXPECT_EQ(on, 0u);

  // A read-only installed file goes as well; the kept setting stays; the device is as it
  // was apart from the setting and the logged calls.
  ASSERT_TRUE(handset::SetFileAttributes(u"\\Program Files\\Demo\\Bin\\a.exe", handset::kAttrReadOnly));
  ClearCalls();
  auto removal = Uninstall();
  ASSERT_EQ(removal.exitCode, 0) << removal.out << removal.err;
  EXPECT_EQ(Calls(), "Uninstall_Init(\\Program Files\\Demo);Uninstall_Exit();");
  EXPECT_TRUE(removal.out.ends_with("uninstalled: Demo\n")) << removal.out;
  // Covers b.txt in \Windows too, which deleting the installation folder alone would leave behind.
  EXPECT_EQ(StoreTree(), fresh);
  EXPECT_TRUE(HasValue(RegistryRoot::kCurrentUser, u"Software\\Demo", u"On"));
  RegistryKey gone;
  EXPECT_NE(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Services\\Demo", gone), 0u);
  // The keys made on the way to a value go with it.
  EXPECT_NE(RegistryKey::Open(RegistryRoot::kClassesRoot, u"CLSID\\{D}", gone), 0u);
  EXPECT_NE(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Software\\Apps\\Demo", gone), 0u);
  // The record went with the first removal, so the name is now unknown and the command refuses.
  EXPECT_EQ(Uninstall().exitCode, 2);
}

TEST_F(InstallerTest, ACancellingHookLeavesEverythingAsItWas) {
  std::set<std::string> fresh = StoreTree();
  // Install_Init runs before any item is made, so cancelling there must leave the store and
  // registry untouched.
  Answer(u"Install_Init", 1);
  auto cancelled = Install();
  EXPECT_EQ(cancelled.exitCode, 3) << cancelled.out;
  EXPECT_EQ(cancelled.out.find("installed:"), std::string::npos);
  EXPECT_NE(cancelled.err.find("cancelled"), std::string::npos);
  EXPECT_EQ(StoreTree(), fresh);
  EXPECT_FALSE(HasValue(RegistryRoot::kLocalMachine, u"Services\\Demo", u"Dll"));
  EXPECT_FALSE(HasValue(RegistryRoot::kCurrentUser, u"Software\\Demo", u"On"));
  EXPECT_EQ(Uninstall().exitCode, 2);

  // Install_Exit asking to undo removes what this installation made.
  Answer(u"Install_Init", 0);
  // Install_Init had to be set back to 0 first, or the installation would stop before reaching
  // this hook. Install_Exit runs after the items are made, so here exit code 3 means they were
  // taken away again.
  Answer(u"Install_Exit", 1);
  EXPECT_EQ(Install().exitCode, 3);
  EXPECT_FALSE(Exists(u"\\Program Files\\Demo\\Bin\\a.exe"));
  EXPECT_FALSE(HasValue(RegistryRoot::kLocalMachine, u"Services\\Demo", u"Dll"));
  EXPECT_EQ(Uninstall().exitCode, 2);

  // A removal the hook cancels removes nothing.
  Answer(u"Install_Exit", 0);
  // Gives the cancelled removal something to leave in place; the same installation is then removed
  // for real once the hook answers 0.
  ASSERT_EQ(Install().exitCode, 0);
  Answer(u"Uninstall_Init", 1);
  EXPECT_EQ(Uninstall().exitCode, 3);
  EXPECT_TRUE(Exists(u"\\Program Files\\Demo\\Bin\\a.exe"));
  EXPECT_TRUE(Exists(u"\\Windows\\Start Menu\\Programs\\Demo.lnk"));
  EXPECT_TRUE(HasValue(RegistryRoot::kLocalMachine, u"Services\\Demo", u"Dll"));
  Answer(u"Uninstall_Init", 0);
  EXPECT_EQ(Uninstall().exitCode, 0);
  EXPECT_FALSE(Exists(u"\\Program Files\\Demo"));
}

// Two independent failures, a missing source and an occupied target, give exit code 1. The rest of
// the package is still installed.
TEST_F(InstallerTest, AFileThatCannotBeCopiedIsCountedAndReported) {
  fs::remove(package_ / "b.txt");
  // A folder in the way of a file's target.
  fs::create_directories(Store() / "Program Files/Demo/Bin/a.exe");
  auto result = Install();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cannot copy b.txt"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("cannot copy a.exe"), std::string::npos) << result.err;
  // The 2 in second place after the folder is the number of files that failed, b.txt and a.exe.
  EXPECT_NE(Calls().find("Install_Exit(\\Program Files\\Demo,0,2,0,0,0)"), std::string::npos) << Calls();
  EXPECT_TRUE(result.out.ends_with("installed: Demo\n")) << result.out;
  EXPECT_TRUE(Exists(u"\\Windows\\Start Menu\\Programs\\Demo.lnk"));
}

TEST_F(InstallerTest, ABadManifestChangesNothing) {
  const std::string cases[] = {
      "not json",
      R"({"installDir": "\\X"})",
      R"({"name": "a\\b", "installDir": "\\X"})",
      R"({"name": "De\u0001mo", "installDir": "\\X"})",
      R"({"name": "Demo", "installDir": "Program Files"})",
      R"({"name": "Demo", "installDir": "\\X\\..\\Windows"})",
      R"({"name": "Demo", "installDir": "\\X", "setup": "..\\setupfixture.dll"})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "..\\a.exe", "folder": "\\X"}]})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "pics/../a.exe", "folder": "\\X"}]})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "/a.exe", "folder": "\\X"}]})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "X"}]})",
      R"({"name": "Demo", "installDir": "\\X", "registry": [{"key": "HKEY_NOWHERE\\A", "value": "v", "dword": 1}]})",
      R"({"name": "Demo", "installDir": "\\X", "registry": [{"key": "HKCU\\A", "value": "v"}]})",
      R"({"name": "Demo", "installDir": "\\X", "shortcuts": [{"name": "s", "folder": "\\W", "target": "x.exe"}]})",
      // Control characters and reserved characters in the names of folders.
      R"({"name": "Demo", "installDir": "\\X\\a\u001b[2Jb"})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "\\X\\a\u0007"}]})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "\\X\\a\rb"}]})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "\\X\\a:b"}]})",
      R"({"name": "Demo", "installDir": "\\X", "shortcuts": [{"name": "s", "folder": "\\W\u0001", "target": "\\x.exe"}]})",
      // The installer's own places, and one file named twice.
      R"({"name": "Demo", "installDir": "\\Windows\\AppMgr"})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "\\Windows\\appmgr\\Other"}]})",
      R"({"name": "Demo", "installDir": "\\X", "registry": [{"key": "HKLM\\Software\\Apps\\Other", "value": "Record", "sz": ""}]})",
      R"({"name": "Demo.new", "installDir": "\\X"})",
      R"({"name": "Demo", "installDir": "\\X", "files": [{"source": "a.exe", "folder": "\\X"}, {"source": "pics/a.exe", "folder": "\\x\\"}]})",
  };
  std::set<std::string> fresh = StoreTree();
  for (const std::string& manifest : cases) {
    Write("package.json", manifest);
    auto result = Install();
    EXPECT_EQ(result.exitCode, 2) << manifest;
    EXPECT_NE(result.err.find("handset install:"), std::string::npos) << manifest;
    EXPECT_EQ(StoreTree(), fresh) << manifest;
    EXPECT_EQ(Calls(), "") << manifest;
  }
  fs::remove(package_ / "package.json");
  EXPECT_EQ(Install().exitCode, 2);
  // A manifest that is no regular file is refused without being opened: a FIFO would keep
  // the installer waiting for a writer.
  ASSERT_EQ(::mkfifo((package_ / "package.json").c_str(), 0600), 0);
  auto fifo = Install();
  EXPECT_EQ(fifo.exitCode, 2);
  EXPECT_NE(fifo.err.find("no package.json"), std::string::npos) << fifo.err;
  EXPECT_EQ(StoreTree(), fresh);
}

// Whether the journal of the package says the installation was complete.
bool JournalSaysDone(const fs::path& store) {
  return handset::testing::ReadWhole(store / "Windows/AppMgr/Demo.journal").find("\"done\"") != std::string::npos;
}

// An installation killed by SIGKILL as it is about to make each of its changes in turn:
// the next run of the installer rolls it back, so an uninstall finds nothing installed and
// the device as it was, and an install starts from the device as it was; the run that is
// not killed at all installs the package whole.
TEST_F(InstallerTest, AnInstallationKilledAtAnyChangeIsRolledBackByTheNextRun) {
  ASSERT_EQ(Install().exitCode, 0);
  const auto installed = DeviceState();
  // Over an earlier installation the record lists the same, in its own order.
  ASSERT_EQ(Install().exitCode, 0);
  const auto reinstalled = DeviceState();
  ASSERT_EQ(Uninstall().exitCode, 0);
  const auto fresh = DeviceState();
  int n = 1;
  for (; n < 200; ++n) {
    SCOPED_TRACE("killed at change " + std::to_string(n));
    int code = InstallKilledAt(n);
    if (code == 0) break;  // past the last change: nothing left to kill it at
    ASSERT_EQ(code, 137);
    ASSERT_TRUE(fs::exists(Store() / "Windows/AppMgr/Demo.journal"));
    const bool complete = JournalSaysDone(Store());
    if (n % 2 == 1) {
      auto next = Uninstall();
      EXPECT_EQ(next.exitCode, complete ? 0 : 2) << next.out << next.err;
      EXPECT_EQ(next.out.find("rolled back: the interrupted installation of Demo") != std::string::npos, !complete)
          << next.out;
      EXPECT_EQ(DeviceChanges(fresh, DeviceState()), std::vector<std::string>{});
    } else {
      auto next = Install();
      ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
      EXPECT_EQ(DeviceChanges(complete ? reinstalled : installed, DeviceState()), std::vector<std::string>{});
      ASSERT_EQ(Uninstall().exitCode, 0);
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  // Every folder, file, key and value of the package was a point to be killed at.
  EXPECT_GT(n, 25);
  EXPECT_EQ(DeviceChanges(installed, DeviceState()), std::vector<std::string>{});
}

// A reinstallation over the earlier one, killed at each change in turn, leaves the earlier
// one as it was, a read-only file of it too, until one runs to its end.
TEST_F(InstallerTest, AReinstallationKilledAtAnyChangeLeavesTheEarlierOneWhole) {
  ASSERT_EQ(Install().exitCode, 0);
  ASSERT_TRUE(handset::SetFileAttributes(u"\\Program Files\\Demo\\Bin\\a.exe", handset::kAttrReadOnly));
  const auto earlier = DeviceState();
  Write("a.exe", "program, second version");
  int n = 1;
  for (; n < 200; ++n) {
    SCOPED_TRACE("killed at change " + std::to_string(n));
    int code = InstallKilledAt(n);
    if (code == 0) break;
    ASSERT_EQ(code, 137);
    if (JournalSaysDone(Store())) continue;  // complete: the next run only ends its journal
    // Any run of the installer rolls back first; this one then has nothing to remove.
    EXPECT_EQ(RunHandset(root_, {"uninstall", "Nothing"}).exitCode, 2);
    EXPECT_EQ(DeviceChanges(earlier, DeviceState()), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  EXPECT_GT(n, 10);
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "Program Files/Demo/Bin/a.exe"), "program, second version");
  ASSERT_EQ(Uninstall().exitCode, 0);
  EXPECT_FALSE(Exists(u"\\Program Files\\Demo"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The installer replaces no file and no value that is not the package's own: a file of the
// handset, a file already there, another package's file or value each make it refuse the
// whole package, and nothing changes.
TEST_F(InstallerTest, APackageNeverReplacesWhatIsNotItsOwn) {
  const fs::path other = package_.string() + "-other";
  handset::testing::RemoveTree(other);
  fs::create_directories(other);
  std::ofstream(other / "package.json") << R"({"name": "Other", "installDir": "\\Other",
    "files": [{"source": "x.txt", "folder": "\\Shared"}],
    "registry": [{"key": "HKLM\\Software\\Shared", "value": "Mode", "sz": "other's"}]})";
  std::ofstream(other / "x.txt") << "the other package's";
  ASSERT_EQ(RunHandset(root_, {"install", other.string()}).exitCode, 0);
  device_->Put("My Documents/notes.txt", "the user's");
  device_->Put("My Documents/notes.lnk", "the user's");
  Write("x.txt", "Demo's");
  Write("notes.txt", "Demo's");
  Write("tmail.exe", "not the inbox");
  const struct {
    const char* extra;  // added to the manifest
    const char* says;
  } cases[] = {
      {R"("files": [{"source": "tmail.exe", "folder": "\\WINDOWS"}])", "a file of the handset itself"},
      {R"("files": [{"source": "notes.txt", "folder": "\\My Documents"}])", "is not this package's"},
      {R"("files": [{"source": "x.txt", "folder": "\\shared"}])", "a file of the package Other"},
      {R"("shortcuts": [{"name": "notes", "folder": "\\My Documents", "target": "\\X"}])", "the shortcut"},
      {R"("registry": [{"key": "HKEY_LOCAL_MACHINE\\software\\shared", "value": "MODE", "sz": "Demo's"}])",
       "belongs to the package Other"},
  };
  const auto before = DeviceState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    Write("package.json", std::string(R"({"name": "Demo", "installDir": "\\Program Files\\Demo", )") + c.extra + "}");
    auto result = Install();
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(DeviceChanges(before, DeviceState()), std::vector<std::string>{});
  }
  // The other package goes with its own alone.
  ASSERT_EQ(RunHandset(root_, {"uninstall", "Other"}).exitCode, 0);
  EXPECT_FALSE(Exists(u"\\Shared\\x.txt"));
  EXPECT_EQ(handset::testing::ReadWhole(Store() / "My Documents/notes.txt"), "the user's");
  EXPECT_NE(handset::testing::ReadWhole(Store() / "Windows/tmail.exe"), "not the inbox");
  handset::testing::RemoveTree(other);
}

// A value the package overwrote gets its old data back at the removal, also after a
// reinstallation; a removal whose record (written before these rules) names a file of the
// handset or of another package leaves that file.
TEST_F(InstallerTest, TheRemovalRestoresOverwrittenValuesAndLeavesWhatIsNotThePackages) {
  {
    RegistryKey shared;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"Software\\Shared", shared), 0u);
    ASSERT_EQ(shared.SetDword(u"Mode", 7), 0u);
  }
  Write("package.json", R"({"name": "Demo", "installDir": "\\Program Files\\Demo",
    "files": [{"source": "a.exe", "folder": "%InstallDir%"}],
    "registry": [{"key": "HKLM\\Software\\Shared", "value": "Mode", "sz": "Demo's"}]})");
  ASSERT_EQ(Install().exitCode, 0);
  ASSERT_EQ(Install().exitCode, 0);
  std::u16string mode;
  RegistryKey shared;
  ASSERT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, u"Software\\Shared", shared), 0u);
  ASSERT_EQ(shared.GetString(u"Mode", mode), 0u);
  EXPECT_EQ(mode, u"Demo's");

  // A record of the earlier installer that claims the shell and Demo's program.
  {
    RegistryKey old;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"Software\\Apps\\Old", old), 0u);
    old.SetString(u"InstallDir", u"\\Old");
    old.SetString(u"Setup", u"");
    old.SetString(u"Record", u"{\"files\": [\"\\\\Windows\\\\shell32.exe\", \"\\\\Program Files\\\\Demo\\\\a.exe\"]}");
  }
  auto old = RunHandset(root_, {"uninstall", "Old"});
  EXPECT_EQ(old.exitCode, 0) << old.err;
  EXPECT_NE(old.out.find("kept: \\Windows\\shell32.exe (a file of the handset itself)"), std::string::npos) << old.out;
  EXPECT_NE(old.out.find("kept: \\Program Files\\Demo\\a.exe (a file of the package Demo)"), std::string::npos);
  EXPECT_TRUE(Exists(u"\\Windows\\shell32.exe"));
  EXPECT_TRUE(Exists(u"\\Program Files\\Demo\\a.exe"));

  auto removal = Uninstall();
  EXPECT_EQ(removal.exitCode, 0) << removal.err;
  EXPECT_NE(removal.out.find("restored: HKEY_LOCAL_MACHINE\\Software\\Shared\\Mode"), std::string::npos) << removal.out;
  uint32_t restored = 0;
  EXPECT_EQ(shared.GetDword(u"Mode", restored), 0u);
  EXPECT_EQ(restored, 7u);
  EXPECT_FALSE(Exists(u"\\Program Files\\Demo"));
}

// A package file is opened inside the package folder only: a link out of it, or a file
// that is no regular file, makes the installer refuse the package before anything changes.
TEST_F(InstallerTest, APackageFileOutsideTheFolderOrNotRegularIsRefused) {
  const fs::path outside = package_.string() + "-outside";
  handset::testing::RemoveTree(outside);
  fs::create_directories(outside);
  std::ofstream(outside / "secret") << "not the package's";
  const auto before = DeviceState();
  const struct {
    const char* what;
    std::function<void()> make;
    const char* says;
  } cases[] = {
      {"a link to a file outside", [&] { fs::remove(package_ / "a.exe"); fs::create_symlink(outside / "secret", package_ / "a.exe"); },
       "a.exe leads out of the package folder"},
      {"a folder that links outside", [&] { fs::remove_all(package_ / "pics"); fs::create_directory_symlink(outside, package_ / "pics");
                                             std::ofstream(outside / "p.png") << "outside"; },
       "pics/p.png leads out of the package folder"},
      {"a FIFO", [&] { fs::remove(package_ / "b.txt"); ASSERT_EQ(::mkfifo((package_ / "b.txt").c_str(), 0600), 0); },
       "b.txt is no regular file"},
      {"a link up and out", [&] { fs::remove(package_ / "setupfixture.dll");
                                  fs::create_symlink("../" + outside.filename().string() + "/secret", package_ / "setupfixture.dll"); },
       "setupfixture.dll leads out of the package folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakePackage();
    c.make();
    auto result = Install();
    EXPECT_EQ(result.exitCode, 2) << result.out;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(DeviceChanges(before, DeviceState()), std::vector<std::string>{});
  }
  handset::testing::RemoveTree(outside);
}

// A package file is copied in pieces: one far larger than the memory the installer has
// beyond its own is installed all the same.
TEST_F(InstallerTest, APackageFileIsCopiedAsAStream) {
  if (handset::testing::kSanitized) GTEST_SKIP() << "address-space limits do not apply under a sanitizer";
  Write("package.json", R"({"name": "Demo", "installDir": "\\Program Files\\Demo",
    "files": [{"source": "big.bin", "folder": "%InstallDir%"}]})");
  Write("big.bin", "small");
  auto install = [&](rlim_t limit) {
    std::vector<std::string> argv = {std::string(HANDSET_BIN_DIR) + "/handset", "--device", root_.string(), "install",
                                     package_.string()};
    return handset::testing::RunArgv(argv, {}, limit).exitCode;
  };
  // The least address space in which a package of one small file installs, to 4 MB.
  rlim_t low = rlim_t{16} << 20, high = rlim_t{2} << 30;
  ASSERT_EQ(install(high), 0);
  while (high - low > (rlim_t{4} << 20)) {
    rlim_t middle = low + (high - low) / 2;
    (install(middle) == 0 ? high : low) = middle;
  }
  // 128 MB of zeros, a hole on the host's disk: read whole, it would need that much more.
  {
    std::ofstream big(package_ / "big.bin", std::ios::binary | std::ios::trunc);
  }
  fs::resize_file(package_ / "big.bin", uintmax_t{128} << 20);
  EXPECT_EQ(install(high + (rlim_t{16} << 20)), 0);
  EXPECT_EQ(fs::file_size(Store() / "Program Files/Demo/big.bin"), uintmax_t{128} << 20);
  EXPECT_EQ(Uninstall().exitCode, 0);
}

}  // namespace
