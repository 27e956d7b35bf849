// A temporary device with the test program in its store, for tests that start processes
// (Start ends them with the device).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempDevice.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset::testing {

class DeviceFixture : public DeviceTest {
 protected:
  static constexpr const char16_t* kProgram = u"\\Program Files\\Fix\\ProcTest.exe";

  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::filesystem::exists(root_ / "store/Windows/coredll.dll"));
    Install(std::filesystem::path(HANDSET_BIN_DIR) / "fixture/ProcTest.exe", "Program Files/Fix/ProcTest.exe");
  }

  // Copies a host file into the store at `relative` (a host-style path below store/).
  void Install(const std::filesystem::path& from, const std::string& relative) { device_->Install(from, relative); }

  uint32_t RunToEnd(std::u16string_view commandLine) {
    std::optional<ProcessId> pid = Start(kProgram, commandLine);
    if (!pid) return kWaitFailed;
    auto process = ProcessHandle::Open(*pid);
    if (!process || process->Wait(kInfinite) != kWaitObject0) return kWaitFailed;
    return process->ExitCode();
  }
};

}  // namespace handset::testing
