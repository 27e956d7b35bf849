// The installer in the test's own process with each of its host calls failing in turn: a
// run that reports the package installed leaves it whole, one that refuses or cancels
// leaves the device as it was, and after whatever a failure left, the next run's recovery
// and a removal bring the device back to where it was before, with nothing left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "FaultLoop.h"
#include "Installer.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/FaultInjection.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace fs = std::filesystem;
namespace faults = handset::faults;
namespace installer = handset::installer;
using handset::RegistryKey;
using handset::RegistryRoot;

namespace {

// A small package: its setup library, a program in a folder of its own, a value and a
// shortcut.
constexpr const char* kManifest = R"({"name": "Small", "installDir": "\\Program Files\\Small", "setup": "setupfixture.dll",
  "files": [{"source": "a.exe", "folder": "%InstallDir%\\Bin"}],
  "registry": [{"key": "HKLM\\Services\\Small", "value": "Dll", "sz": "%InstallDir%\\Bin\\a.exe"}],
  "shortcuts": [{"name": "Small", "folder": "\\Windows\\Start Menu\\Programs", "target": "%InstallDir%\\Bin\\a.exe"}]})";

class InstallerFaultTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    package_ = root_.parent_path() / (root_.filename().string() + "-package");
    handset::testing::RemoveTree(package_);
    fs::create_directories(package_);
    std::ofstream(package_ / "package.json") << kManifest;
    std::ofstream(package_ / "a.exe") << "program";
    fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/installer/setupfixture.dll", package_ / "setupfixture.dll");
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
  }
  void TearDown() override {
    faults::Reset();
    if (log_ != nullptr) std::fclose(log_);
    handset::testing::RemoveTree(package_);
    DeviceTest::TearDown();
  }

  // What the installer printed since the last call, for a failure's message.
  std::string Printed() {
    std::string text;
    std::rewind(log_);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, log_)) > 0;) text.append(buffer, n);
    std::fclose(log_);
    log_ = std::tmpfile();
    return text;
  }

  // Every path of the store with its mode and bytes, and every registry value, apart from
  // the setup library's log of its calls.
  std::map<std::string, std::string> DeviceState() const {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(Store())) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      state["file " + entry.path().lexically_relative(Store()).string()] =
          std::to_string(st.st_mode) + ":" +
          (entry.is_regular_file() ? handset::testing::ReadWhole(entry.path()) : std::string());
    }
    for (RegistryRoot root : {RegistryRoot::kClassesRoot, RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine})
      DumpKey(root, u"", state);
    return state;
  }
  static void DumpKey(RegistryRoot root, const std::u16string& path, std::map<std::string, std::string>& state) {
    RegistryKey key;
    if (RegistryKey::Open(root, path, key) != 0 || handset::EqualsNoCase(path, u"Software\\SetupFixture")) return;
    const std::string where = handset::Utf16ToUtf8(handset::RegistryRootName(root) + u"\\" + path);
    state["key " + where] = "";
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; key.EnumValue(i, name, &type, &data) == 0; ++i)
      state["value " + where + "\\" + handset::Utf16ToUtf8(name)] =
          std::to_string(type) + ":" + std::string(data.begin(), data.end());
    std::vector<std::u16string> subkeys;
    for (uint32_t i = 0; key.EnumSubKey(i, name) == 0; ++i) subkeys.push_back(name);
    for (const auto& sub : subkeys) DumpKey(root, path.empty() ? sub : path + u"\\" + sub, state);
  }
  // The entries one state has that the other lacks or holds otherwise.
  static std::vector<std::string> Changes(const std::map<std::string, std::string>& from,
                                          const std::map<std::string, std::string>& to) {
    std::vector<std::string> changes;
    for (const auto& [key, value] : from) {
      auto there = to.find(key);
      if (there == to.end()) changes.push_back("gone: " + key);
      else if (there->second != value) changes.push_back("changed: " + key);
    }
    for (const auto& [key, value] : to) {
      if (from.count(key) == 0) changes.push_back("new: " + key);
    }
    return changes;
  }

  fs::path package_;
  FILE* log_ = nullptr;
};

TEST_F(InstallerFaultTest, WhicheverHostCallFailsNothingIsLeftHalfDone) {
  // The device as it is after one installation and its removal (the keys the removal
  // leaves are the device's, as they are for the command), and with the package installed.
  ASSERT_EQ(installer::Install(package_, log_, log_), installer::kDone) << Printed();
  ASSERT_EQ(installer::Uninstall("Small", log_, log_), installer::kDone) << Printed();
  const auto fresh = DeviceState();
  ASSERT_EQ(installer::Install(package_, log_, log_), installer::kDone) << Printed();
  const auto installed = DeviceState();
  ASSERT_EQ(installer::Uninstall("Small", log_, log_), installer::kDone) << Printed();
  ASSERT_EQ(Changes(fresh, DeviceState()), std::vector<std::string>{});

  // (The installer syncs nothing: its journal is written through to the host before each
  // change, which a killed installer survives.)
  const faults::HostCall calls[] = {
      faults::HostCall::kHostOpen,   faults::HostCall::kHostRead,  faults::HostCall::kHostWrite,
      faults::HostCall::kHostClose,  faults::HostCall::kHostRename, faults::HostCall::kHostUnlink,
      faults::HostCall::kHostMkdir,  faults::HostCall::kSqlStep,   faults::HostCall::kSqlExec,
  };
  for (faults::HostCall call : calls) {
    const char* what = faults::HostCallName(call);
    const uint32_t runs = handset::testing::FailEachCallInTurn(call, [&](uint32_t n) {
      const int code = installer::Install(package_, log_, log_);
      faults::Pause sound;
      // What the next boot does, then what the run's answer promises.
      installer::RecoverAtBoot(log_, log_);
      if (code == installer::kDone) {
        // Whole. The setup library may have stayed where it was staged, or its staged copy
        // beside it, with the record saying so for the removal below.
        std::vector<std::string> changes;
        for (const std::string& change : Changes(installed, DeviceState())) {
          if (change.find("Windows/AppMgr/Small") == std::string::npos && !change.ends_with("Apps\\Small\\Setup") &&
              !change.ends_with("Apps\\Small\\Record"))
            changes.push_back(change);
        }
        EXPECT_EQ(changes, std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
      } else if (code == installer::kRefused || code == installer::kCancelled) {
        EXPECT_EQ(Changes(fresh, DeviceState()), std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
      } else {
        EXPECT_EQ(code, installer::kFailed) << what << " " << n;
      }
      // A removal of whatever stands leaves the device as it was.
      installer::Uninstall("Small", log_, log_);
      EXPECT_EQ(Changes(fresh, DeviceState()), std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
      Printed();
    });
    EXPECT_GT(runs, 0u) << what;
    if (HasFailure()) break;
  }
}

}  // namespace
