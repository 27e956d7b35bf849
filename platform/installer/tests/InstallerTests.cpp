// The installer driven as `handset install` / `handset uninstall` on a device of its own,
// with a package folder holding a setup library that logs its hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "HostTool.h"
#include "TempDevice.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace fs = std::filesystem;
using handset::RegistryKey;
using handset::RegistryRoot;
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

// Each test gets a device of its own and a package folder next to it. Install and Uninstall run
// the real command on that device, while the checks read its store and registry directly from the
// test process. The setup library is steered and observed through
// HKEY_CURRENT_USER\Software\SetupFixture: Answer writes what a hook shall return, and Calls reads
// the log of the hooks that ran.
class InstallerTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A sibling of the device root, not a folder in it: a root ending in "x" gives "x-package".
    // The package's own files therefore stay out of the device.
    package_ = root_.parent_path() / (root_.filename().string() + "-package");
    // A run that ended before TearDown may have left this folder, and create_directories accepts
    // an existing one, so stale files would otherwise join the new package.
    handset::testing::RemoveTree(package_);
    fs::create_directories(package_);
    Write("package.json", kManifest);
    Write("a.exe", "program");
    Write("b.txt", "beside the system");
    // Has to come before the write of p.png, because an ofstream creates no folders and Write
    // reports no failure.
    fs::create_directories(package_ / "pics");
    Write("pics/p.png", "picture");
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/installer/setupfixture.dll", package_ / "setupfixture.dll");
  }
  void TearDown() override {
    handset::testing::RemoveTree(package_);
    DeviceTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // command starts. An existing file is truncated, which lets a test replace package.json.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(package_ / name) << text; }

  handset::testing::ToolResult Install() const { return RunHandset(root_, {"install", package_.string()}); }
  handset::testing::ToolResult Uninstall() const { return RunHandset(root_, {"uninstall", "Demo"}); }

  // The hooks' log as one string, "Hook(arguments);" per call in order. Without the key the result
  // is empty, so comparing with "" checks that no hook logged anything.
  static std::string Calls() {
    RegistryKey key;
    std::u16string calls;
    if (RegistryKey::Open(RegistryRoot::kCurrentUser, u"Software\\SetupFixture", key) == 0) key.GetString(u"Calls", calls);
    return handset::Utf16ToUtf8(calls);
  }
  // The answers are values of the same key, so they are dropped together with the log.
  static void ClearCalls() { handset::DeleteRegistryKey(RegistryRoot::kCurrentUser, u"Software\\SetupFixture"); }
  // Sets the value "Answer" plus the hook's name, such as "AnswerInstall_Init"; 1 makes the hook
  // cancel and 0 lets it continue. An answer stays in force for later commands until it is
  // overwritten or cleared.
  static void Answer(const char16_t* hook, uint32_t answer) {
    RegistryKey key;
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kCurrentUser, u"Software\\SetupFixture", key), 0u);
    key.SetDword(std::u16string(u"Answer") + hook, answer);
  }
  static bool Exists(const char16_t* path) { return handset::GetFileAttributes(path) != handset::kInvalidAttributes; }
  static bool HasValue(RegistryRoot root, const char16_t* key, const char16_t* value) {
    RegistryKey k;
    // With null outputs the query asks only whether the value exists, not for its type or data.
    return RegistryKey::Open(root, key, k) == 0 && k.QueryValue(value, nullptr, nullptr, nullptr) == 0;
  }
  // Every path of the store, for comparing the device before and after.
  std::set<std::string> StoreTree() const {
    // Holds paths only, so a file whose content changed compares equal. Being sorted, two sets can
    // be compared whatever order the folders were walked in.
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(Store())) tree.insert(entry.path().string());
    return tree;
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
  // Each manifest breaks one rule: unreadable JSON, a missing name, a backslash or control
  // character in the name, a relative or ".." installation folder, a setup library or source
  // leading out of the package, a relative target folder, an unknown root, a value without data,
  // or a relative shortcut target.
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
  };
  std::set<std::string> fresh = StoreTree();
  for (const std::string& manifest : cases) {
    Write("package.json", manifest);
    auto result = Install();
    EXPECT_EQ(result.exitCode, 2) << manifest;
    EXPECT_NE(result.err.find("handset install:"), std::string::npos) << manifest;
    // Compared in each round, so that a leftover is reported with the manifest that caused it.
    EXPECT_EQ(StoreTree(), fresh) << manifest;
    EXPECT_EQ(Calls(), "") << manifest;
  }
  // Tests the missing manifest and also frees the name for mkfifo below, which fails when the path
  // exists.
  fs::remove(package_ / "package.json");
  EXPECT_EQ(Install().exitCode, 2);
  // A manifest that is no regular file is refused without being opened: a FIFO would keep
  // the installer waiting for a writer.
  ASSERT_EQ(::mkfifo((package_ / "package.json").c_str(), 0600), 0);
  auto fifo = Install();
  EXPECT_EQ(fifo.exitCode, 2);
  // Exit code 2 is shared by the other refusals; the text shows that the FIFO was treated as an
  // absent manifest and not as a malformed one.
  EXPECT_NE(fifo.err.find("no package.json"), std::string::npos) << fifo.err;
  EXPECT_EQ(StoreTree(), fresh);
}

}  // namespace
