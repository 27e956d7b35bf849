// The update applier on a device: Swapit.exe with Update.dll applying a signed set, the
// refusals that change nothing, the roll-back of a set that cannot be replaced whole, and
// the ending of the suite's programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "HostTool.h"
#include "TempDevice.h"
#include "TerminateKivProcess.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Thread.h"
#include "handset/Time.h"

namespace {

namespace fs = std::filesystem;
using handset::testing::RemoveTree;

// The device's path of the folder the tests reach as product_ on the host. It ends in a backslash
// so that a file name can be appended directly.
constexpr const char16_t* kProduct = u"\\Program Files\\Tarvel\\Sentrix\\";

using handset::testing::ReadWhole;

void Spit(const fs::path& p, const std::string& data) { handset::testing::WriteBytes(p, handset::testing::Bytes(data)); }

// The arguments go through a shell unquoted, so a path with a space in it would be split in two.
int Kvpack(const std::string& args) {
  return handset::testing::RunShell(handset::testing::ToolPath("kvpack") + " " + args).exitCode;
}

// A missing key and a missing value both read as "-", so a test can compare the result without
// first checking that either exists.
std::u16string Value(const char16_t* name) {
  handset::RegistryKey key;
  std::u16string text;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", key) != 0) return u"-";
  if (key.GetString(name, text) != 0) return u"-";
  return text;
}

// The device holds the installed product; the keys and the sets are made beside it.
class ApplierTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    dir_ = device_->HostFolder();
    product_ = Store() / "Program Files/Tarvel/Sentrix";
    fs::create_directories(product_ / "Update");
    for (const char* file : {"Swapit.exe", "Update.dll"})
      fs::copy_file(fs::path(HANDSET_BIN_DIR) / file, product_ / file);
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/applier/KivCE.exe", product_ / "KivCE.exe");

    ASSERT_EQ(Kvpack("keygen " + (dir_ / "keys").string()), 0);
    handset::RegistryKey key;
    ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kLocalMachine, u"SOFTWARE\\Tarvel", key), 0u);
    std::string pub = ReadWhole(dir_ / "keys/update.pub");
    ASSERT_EQ(key.SetString(u"UpdateKey", handset::Utf8ToUtf16(pub.substr(0, 64))), 0u);
    ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", key), 0u);
    ASSERT_EQ(key.SetString(u"Version", u"1.0"), 0u);

    // Installed: version 1.0 with the old a.dat and b.dat. The set: 2.0 with new ones.
    ASSERT_EQ(Kvpack("build --key " + Key() + " --version 1.0 --base http://a --out " + (dir_ / "v1").string()), 0);
    fs::copy_file(dir_ / "v1/kvcon.inf", product_ / "kvcon.inf");
    Spit(product_ / "a.dat", "old a");
    Spit(product_ / "b.dat", "old b");
    Spit(dir_ / "new/a.dat", "new a");
    Spit(dir_ / "new/b.dat", "new b");
    BuildSet("2.0");
  }
  std::string Key() const { return (dir_ / "keys/update.key").string(); }
  void BuildSet(const std::string& version) {
    RemoveTree(dir_ / "set");
    ASSERT_EQ(Kvpack("build --key " + Key() + " --version " + version + " --base http://a --out " +
                     (dir_ / "set").string() + " " + (dir_ / "new/a.dat").string() + " " +
                     (dir_ / "new/b.dat").string()),
              0);
    for (const auto& entry : fs::directory_iterator(dir_ / "set"))
      fs::copy_file(entry.path(), product_ / "Update" / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
  // Runs Swapit with the command line and waits for it to end.
  void Swapit(std::u16string_view commandLine) {
    auto pid = handset::CreateProcess(std::u16string(kProduct) + u"Swapit.exe", commandLine);
    ASSERT_TRUE(pid.has_value());
    // The program enters the process table as it starts; until then it cannot be opened.
    std::unique_ptr<handset::ProcessHandle> process;
    for (int i = 0; i < 1000 && !process; ++i) {
      process = handset::ProcessHandle::Open(*pid);
      if (!process) handset::Sleep(10);
    }
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->Wait(30000), handset::kWaitObject0);
    EXPECT_EQ(process->ExitCode(), 0u);
  }
  // The command line of the scanner's restart, "(not started)" without one; the restarted
  // scanner is ended. Swapit's start puts the scanner in the process list before Swapit
  // goes on, and the stand-in waits to be ended, so once Swapit has ended, a restart is
  // in the list.
  std::string Restarted() {
    auto snapshot = handset::ToolhelpSnapshot::Take(handset::kSnapProcess);
    if (!snapshot) return "(no process list)";
    std::unique_ptr<handset::ProcessHandle> scanner;
    for (const handset::ProcessEntry& p : snapshot->Processes()) {
      if (handset::EqualsNoCase(handset::GetProcessImagePath(p.processId), std::u16string(kProduct) + u"KivCE.exe"))
        scanner = handset::ProcessHandle::Open(p.processId);
    }
    if (!scanner) return "(not started)";
    std::string line = "(no command line)";
    for (int i = 0; i < 1000; ++i) {
      if (fs::exists(product_ / "started.txt")) {
        line = ReadWhole(product_ / "started.txt");
        break;
      }
      handset::Sleep(10);
    }
    scanner->Terminate(0);
    scanner->Wait(10000);
    fs::remove(product_ / "started.txt");
    return line;
  }
  void ExpectUnchanged() {
    EXPECT_EQ(ReadWhole(product_ / "a.dat"), "old a");
    EXPECT_EQ(ReadWhole(product_ / "b.dat"), "old b");
    EXPECT_EQ(ReadWhole(product_ / "kvcon.inf"), ReadWhole(dir_ / "v1/kvcon.inf"));
    EXPECT_EQ(Value(u"Version"), u"1.0");
    EXPECT_EQ(Restarted(), "(not started)");
  }
  fs::path dir_, product_;
};

TEST_F(ApplierTest, AppliesASignedNewerSetAndRestartsTheScanner) {
  // The set is dated the day it is applied: the day before or after it, over midnight.
  auto day = [] {
    handset::LocalTime now = handset::GetLocalTime();
    return handset::Utf8ToUtf16(std::to_string(now.year) + "-" + std::to_string(now.month) + "-" +
                                std::to_string(now.day));
  };
  const std::u16string before = day();
  Swapit(u"inner");
  const std::u16string after = day();
  EXPECT_EQ(ReadWhole(product_ / "a.dat"), "new a");
  EXPECT_EQ(ReadWhole(product_ / "b.dat"), "new b");
  EXPECT_EQ(ReadWhole(product_ / "kvcon.inf"), ReadWhole(dir_ / "set/kvcon.inf"));
  EXPECT_EQ(Value(u"Version"), u"2.0");
  const std::u16string updated = Value(u"UpdateTime");
  EXPECT_TRUE(updated == before || updated == after)
      << handset::Utf16ToUtf8(updated) << " is neither " << handset::Utf16ToUtf8(before) << " nor "
      << handset::Utf16ToUtf8(after);
  EXPECT_EQ(Restarted(), "-UGOK");
  // The fetched files stay; nothing kept aside is left.
  EXPECT_TRUE(fs::exists(product_ / "Update/a.dat"));
  EXPECT_FALSE(fs::exists(product_ / "Update/Replaced"));
}

TEST_F(ApplierTest, ASetCarriesTheHashDatabaseAsAnyOtherFile) {
  // A hash database made as a user makes one, replacing the installed one.
  Spit(dir_ / "list.hdb", "44d88612fea8a8f36de82e1278abb02f:68:Eicar.Test.File\n");
  ASSERT_EQ(handset::testing::RunShell(handset::testing::ToolPath("kvsig") + " import --out " +
                                       (dir_ / "new").string() + " " + (dir_ / "list.hdb").string())
                .exitCode,
            0);
  Spit(product_ / "TarvelDbHash.dat", "old hashes");
  RemoveTree(dir_ / "set");
  ASSERT_EQ(Kvpack("build --key " + Key() + " --version 2.0 --base http://a --out " + (dir_ / "set").string() + " " +
                   (dir_ / "new/a.dat").string() + " " + (dir_ / "new/TarvelDbHash.dat").string()),
            0);
  ASSERT_EQ(Kvpack("verify --pub " + (dir_ / "keys/update.pub").string() + " " + (dir_ / "set").string()), 0);
  for (const auto& entry : fs::directory_iterator(dir_ / "set"))
    fs::copy_file(entry.path(), product_ / "Update" / entry.path().filename(), fs::copy_options::overwrite_existing);
  Swapit(u"inner");
  EXPECT_EQ(ReadWhole(product_ / "TarvelDbHash.dat"), ReadWhole(dir_ / "new/TarvelDbHash.dat"));
  EXPECT_EQ(ReadWhole(product_ / "a.dat"), "new a");
  EXPECT_EQ(Value(u"Version"), u"2.0");
  EXPECT_EQ(Restarted(), "-UGOK");
}

TEST_F(ApplierTest, RefusesWhatItMustNotApply) {
  struct Case {
    const char* name;
    std::u16string commandLine;
    std::function<void()> change;
  };
  // The first two cases never reach CUpdate::Update, because Swapit compares its command line
  // exactly. The next five are refused by UpdateProc's checks, before any program is ended;
  // version 1.0 is refused because it equals the installed one, not only because older ones are.
  // The last passes every check and fails in the copying, so it is the one that exercises PutBack.
  const Case cases[] = {
      {"no command line", u"", [] {}},
      {"another letter case", u"INNER", [] {}},
      {"a file changed after the fetch", u"inner", [&] { Spit(product_ / "Update/b.dat", "evil b"); }},
      {"an unsigned set", u"inner", [&] { fs::remove(product_ / "Update/kvcon.mft"); }},
      {"the installed version again", u"inner", [&] { BuildSet("1.0"); }},
      {"an older version", u"inner", [&] { BuildSet("0.5"); }},
      {"no trusted key", u"inner",
       [&] { handset::DeleteRegistryKey(handset::RegistryRoot::kLocalMachine, u"SOFTWARE\\Tarvel"); }},
      // a.dat is replaced first; b.dat cannot be: a.dat must be put back.
      {"a file that cannot be replaced", u"inner",
       [&] { ASSERT_TRUE(handset::SetFileAttributes(std::u16string(kProduct) + u"b.dat", handset::kAttrReadOnly)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    Swapit(c.commandLine);
    ExpectUnchanged();
    // Each case gets a fresh device, since the change made for one would spoil the next. The
    // framework's own TearDown then clears up after the last SetUp here. The changes read product_
    // through the test object when they are called, so they see the new folder.
    TearDown();
    SetUp();
  }
}

TEST_F(ApplierTest, ASetThatCannotGoInWholeIsRefusedBeforeAnyProgramIsEnded) {
  // The fetched set's a.dat named otherwise, and the set signed again by its maker.
  auto rename = [&](const std::string& name) {
    fs::path staged = product_ / "Update";
    std::string conf = ReadWhole(staged / "kvcon.inf");
    conf.replace(340, name.size() + 1, name + '\0');
    Spit(staged / "kvcon.inf", conf);
    fs::rename(staged / "a.dat", staged / name);
    ASSERT_EQ(Kvpack("sign --key " + Key() + " " + handset::testing::ShellQuote(staged.string())), 0);
  };
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a file named as the backup folder", [&] { rename("Replaced"); }},
      {"a file named as the update folder", [&] { rename("update"); }},
      {"a file where the product folder has a folder", [&] {
         fs::create_directories(product_ / "Logs");
         rename("Logs");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    fs::create_directories(root_ / "store/Temp");
    fs::copy_file(product_ / "KivCE.exe", root_ / "store/Temp/KivCE.exe");
    auto pid = Start(u"\\Temp\\KivCE.exe", u"sleep");
    ASSERT_TRUE(pid.has_value());
    auto scanner = handset::ProcessHandle::Open(*pid);
    ASSERT_NE(scanner, nullptr);
    Swapit(u"inner");
    // An ending records the exit code before it kills, so once the applier has ended, a
    // scanner it ended shows its code.
    EXPECT_EQ(scanner->ExitCode(), handset::kStillActive) << "the scanner was ended";
    ExpectUnchanged();
    TearDown();
    SetUp();
  }
}

// A set of many files over as many installed ones, and the applier ended for good (SIGKILL)
// while it replaces them: some files new, some old.
class InterruptedApplyTest : public ApplierTest {
 protected:
  static constexpr int kFiles = 80;
  void SetUp() override {
    ApplierTest::SetUp();
    if (HasFatalFailure()) return;
    std::string files;
    for (int i = 0; i < kFiles; ++i) {
      Spit(product_ / Name(i), Content("old", i));
      Spit(dir_ / "many" / Name(i), Content("new", i));
      files += ' ';
      files += (dir_ / "many" / Name(i)).string();
    }
    RemoveTree(product_ / "Update");
    ASSERT_EQ(Kvpack("build --key " + Key() + " --version 2.0 --base http://a --out " +
                     handset::testing::ShellQuote((product_ / "Update").string()) + files),
              0);
  }
  static std::string Name(int i) { return std::string("f").append(std::to_string(100 + i)).append(".dat"); }
  static std::string Content(const std::string& kind, int i) {
    return kind + " " + std::to_string(i) + std::string(16 * 1024, kind[0]);
  }
  int NewFiles() const {
    int n = 0;
    for (int i = 0; i < kFiles; ++i) n += ReadWhole(product_ / Name(i)) == Content("new", i);
    return n;
  }
  // Starts the applier and kills it once its first file is replaced; a kill that came
  // too late is tried again. Fails the test when none landed mid-way.
  void KillMidApply() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      auto pid = handset::CreateProcess(std::u16string(kProduct) + u"Swapit.exe", u"inner");
      ASSERT_TRUE(pid.has_value());
      std::unique_ptr<handset::ProcessHandle> process;
      for (int i = 0; i < 1000 && !process; ++i) {
        process = handset::ProcessHandle::Open(*pid);
        if (!process) handset::Sleep(1);
      }
      ASSERT_NE(process, nullptr);
      const std::string first = Content("new", 0);
      while (ReadWhole(product_ / Name(0)) != first && process->Wait(0) == handset::kWaitTimeout) {
      }
      process->Terminate(9);
      process->Wait(10000);
      int replaced = NewFiles();
      if (replaced > 0 && replaced < kFiles) return;
      // Too late (or too early): the installed files as they were, and again.
      Restarted();
      for (int i = 0; i < kFiles; ++i) Spit(product_ / Name(i), Content("old", i));
      fs::copy_file(dir_ / "v1/kvcon.inf", product_ / "kvcon.inf", fs::copy_options::overwrite_existing);
      RemoveTree(product_ / "Update/Replaced");
      ASSERT_EQ(handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", key_), 0u);
      ASSERT_EQ(key_.SetString(u"Version", u"1.0"), 0u);
    }
    FAIL() << "the applier was never ended while it replaced the files";
  }
  void ExpectOld() {
    EXPECT_EQ(NewFiles(), 0);
    for (int i = 0; i < kFiles; ++i) EXPECT_EQ(ReadWhole(product_ / Name(i)), Content("old", i)) << Name(i);
    EXPECT_EQ(ReadWhole(product_ / "kvcon.inf"), ReadWhole(dir_ / "v1/kvcon.inf"));
    EXPECT_EQ(Value(u"Version"), u"1.0");
    EXPECT_FALSE(fs::exists(product_ / "Update/Replaced"));
  }
  handset::RegistryKey key_;
};

TEST_F(InterruptedApplyTest, TheNextApplierRollsBackWhatIsNotWholeAndStartsTheScanner) {
  KillMidApply();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Restarted(), "(not started)");
  // The set is gone from the update folder (a later fetch failed and took it away): the
  // next start puts back what the killed one had replaced.
  for (int i = 0; i < kFiles; ++i) fs::remove(product_ / "Update" / Name(i));
  Swapit(u"inner");
  ExpectOld();
  EXPECT_EQ(Restarted(), "");
}

TEST_F(InterruptedApplyTest, AnUpdateWithEveryFileInPlaceIsCompleted) {
  KillMidApply();
  if (HasFatalFailure()) return;
  // As if the killed applier had got as far as the last file: only kvcon.inf and the
  // version are missing.
  for (int i = 0; i < kFiles; ++i) Spit(product_ / Name(i), Content("new", i));
  Swapit(u"inner");
  EXPECT_EQ(NewFiles(), kFiles);
  EXPECT_EQ(ReadWhole(product_ / "kvcon.inf"), ReadWhole(product_ / "Update/kvcon.inf"));
  EXPECT_EQ(Value(u"Version"), u"2.0");
  EXPECT_FALSE(fs::exists(product_ / "Update/Replaced"));
  EXPECT_EQ(Restarted(), "-UGOK");
}

TEST_F(InterruptedApplyTest, TheScannersStartRollsBackToo) {
  KillMidApply();
  if (HasFatalFailure()) return;
  // The scanner itself, started by the user after the applier was killed.
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KivCE.exe", product_ / "KivCE.exe", fs::copy_options::overwrite_existing);
  auto pid = Start(std::u16string(kProduct) + u"KivCE.exe", u"");
  ASSERT_TRUE(pid.has_value());
  for (int i = 0; i < 500 && fs::exists(product_ / "Update/Replaced"); ++i) handset::Sleep(10);
  ExpectOld();
  auto scanner = handset::ProcessHandle::Open(*pid);
  ASSERT_NE(scanner, nullptr);
  EXPECT_EQ(scanner->Wait(100), handset::kWaitTimeout) << "the scanner did not go on";
}

TEST_F(ApplierTest, SwapitDoesNotStartWithoutItsLibrary) {
  fs::remove(product_ / "Update.dll");
  auto pid = handset::CreateProcess(std::u16string(kProduct) + u"Swapit.exe", u"inner");
  ASSERT_TRUE(pid.has_value());
  // The loader refuses it before it runs. A program that ran records its exit code before
  // it ends and can still be opened after; one that never ran cannot.
  if (auto process = handset::ProcessHandle::Open(*pid)) {
    ASSERT_EQ(process->Wait(30000), handset::kWaitObject0);
  }
  EXPECT_EQ(handset::ProcessHandle::Open(*pid), nullptr) << "Swapit ran without its library";
  ExpectUnchanged();
}

TEST_F(ApplierTest, WithoutTheProductKeyFilesAreReplacedAndNoValuesWritten) {
  handset::DeleteRegistryKey(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel");
  Swapit(u"inner");
  EXPECT_EQ(ReadWhole(product_ / "a.dat"), "new a");
  EXPECT_EQ(Value(u"Version"), u"-");
  EXPECT_EQ(Restarted(), "-UGOK");
}

TEST_F(ApplierTest, EndsTheSuitesProgramsWhateverTheirLetterCaseAndNothingElse) {
  fs::create_directories(root_ / "store/Temp/a");
  fs::copy_file(product_ / "KivCE.exe", root_ / "store/Temp/KIVCE.EXE");
  fs::copy_file(product_ / "KivCE.exe", root_ / "store/Temp/a/tskvw.exe");
  fs::copy_file(product_ / "KivCE.exe", root_ / "store/Temp/other.exe");
  std::vector<std::unique_ptr<handset::ProcessHandle>> running;
  for (const char16_t* program : {u"\\Temp\\KIVCE.EXE", u"\\Temp\\a\\tskvw.exe", u"\\Temp\\other.exe"}) {
    auto pid = Start(program, u"sleep");
    ASSERT_TRUE(pid.has_value());
    running.push_back(handset::ProcessHandle::Open(*pid));
    ASSERT_NE(running.back(), nullptr);
  }
  EXPECT_EQ(TerminateKivProcess(), 0u);
  EXPECT_EQ(running[0]->Wait(10000), handset::kWaitObject0);
  EXPECT_EQ(running[1]->Wait(10000), handset::kWaitObject0);
  // Each ending is recorded before its kill and before the call returns.
  EXPECT_EQ(running[2]->ExitCode(), handset::kStillActive) << "another program was ended";
  running[2]->Terminate(0);
  running[2]->Wait(10000);
}

TEST(UpdateLibrary, ExportsOnlyTheClassItsHeaderDeclares) {
  // The library's own symbols, demangled: the file objects, the ending of the suite's
  // programs and the program list it is built from stay inside it.
  handset::testing::ToolResult listed =
      handset::testing::RunShell("nm -D --defined-only -C " + handset::testing::ToolPath("Update.dll"));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::istringstream lines(listed.out);
  std::string line;
  std::vector<std::string> exported, others;
  while (std::getline(lines, line)) {
    // "ADDRESS TYPE NAME"
    std::string name = line.size() > 19 ? line.substr(19) : line;
    (name.rfind("CUpdate::", 0) == 0 ? exported : others).push_back(name);
  }
  EXPECT_TRUE(others.empty()) << "also exported: " << ::testing::PrintToString(others);
  EXPECT_NE(std::find(exported.begin(), exported.end(), "CUpdate::Update()"), exported.end());
}

}  // namespace
