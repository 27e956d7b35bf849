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

#include "DeviceState.h"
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
using handset::testing::DeviceChanges;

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

  // The device as DeviceState.h takes it down, to compare before and after.
  std::map<std::string, std::string> DeviceState() const { return handset::testing::DeviceStateOf(Store()); }

  fs::path package_;
  FILE* log_ = nullptr;
};

class InstallerFaultLoop : public InstallerFaultTest, public ::testing::WithParamInterface<faults::HostCall> {};

// Each kind of host call is a test of its own, so that each loop has its own time.
TEST_P(InstallerFaultLoop, WhicheverHostCallFailsNothingIsLeftHalfDone) {
  // The device as it is after one installation and its removal (the keys the removal
  // leaves are the device's, as they are for the command), and with the package installed.
  ASSERT_EQ(installer::Install(package_, log_, log_), installer::kDone) << Printed();
  ASSERT_EQ(installer::Uninstall("Small", log_, log_), installer::kDone) << Printed();
  const auto fresh = DeviceState();
  ASSERT_EQ(installer::Install(package_, log_, log_), installer::kDone) << Printed();
  const auto installed = DeviceState();
  ASSERT_EQ(installer::Uninstall("Small", log_, log_), installer::kDone) << Printed();
  ASSERT_EQ(DeviceChanges(fresh, DeviceState()), std::vector<std::string>{});

  const faults::HostCall call = GetParam();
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
      for (const std::string& change : DeviceChanges(installed, DeviceState())) {
        if (change.find("Windows/AppMgr/Small") == std::string::npos && !change.ends_with("Apps\\Small\\Setup") &&
            !change.ends_with("Apps\\Small\\Record"))
          changes.push_back(change);
      }
      EXPECT_EQ(changes, std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
    } else if (code == installer::kRefused || code == installer::kCancelled) {
      EXPECT_EQ(DeviceChanges(fresh, DeviceState()), std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
    } else {
      EXPECT_EQ(code, installer::kFailed) << what << " " << n;
    }
    // A removal of whatever stands leaves the device as it was.
    installer::Uninstall("Small", log_, log_);
    EXPECT_EQ(DeviceChanges(fresh, DeviceState()), std::vector<std::string>{}) << what << " " << n << "\n" << Printed();
    Printed();
  });
  EXPECT_GT(runs, 0u) << what;
}

// (The installer syncs nothing: its journal is written through to the host before each
// change, which a killed installer survives.)
INSTANTIATE_TEST_SUITE_P(EachHostCall, InstallerFaultLoop,
                         ::testing::Values(faults::HostCall::kHostOpen, faults::HostCall::kHostRead,
                                           faults::HostCall::kHostWrite, faults::HostCall::kHostClose,
                                           faults::HostCall::kHostRename, faults::HostCall::kHostUnlink,
                                           faults::HostCall::kHostMkdir, faults::HostCall::kSqlStep,
                                           faults::HostCall::kSqlExec),
                         [](const ::testing::TestParamInfo<faults::HostCall>& kind) {
                           std::string name = faults::HostCallName(kind.param);
                           for (char& c : name) {
                             if (c == ' ') c = '_';
                           }
                           return name;
                         });

}  // namespace
