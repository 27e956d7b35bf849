// A device made for one test in a temporary folder and current while it lives, the programs
// a test starts on it ended with it, and the fixture that gives every test of a suite one.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "handset/Device.h"
#include "handset/FaultInjection.h"
#include "handset/Process.h"

namespace handset::testing {

class TempDevice {
 public:
  // Makes the device in a fresh folder named after the tag, and makes it this process's
  // device. Made() tells whether that worked. The folder's name is short, so that the
  // sockets of the device's run folder stay within the host's limit on their paths.
  explicit TempDevice(const std::string& tag, const DeviceSettings& settings = {})
      : root_(FreshFolder(tag)), made_(Device::Create(root_, settings)) {
    if (made_) Device::Use(root_);
  }
  // Fault plans end with the device, and so do the programs started through Start; a
  // program the test started otherwise may still be ending and writing into the folder,
  // which RemoveTree allows.
  ~TempDevice() {
    faults::Reset();
    for (ProcessId pid : started_) {
      if (auto process = ProcessHandle::Open(pid)) {
        process->Terminate(0);
        process->Wait(kInfinite);
      }
    }
    Device::Use({});
    RemoveTree(root_);
    RemoveTree(HostFolderPath());
  }
  TempDevice(const TempDevice&) = delete;
  TempDevice& operator=(const TempDevice&) = delete;

  bool Made() const { return made_; }
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Store() const { return root_ / "store"; }
  // A folder of the test's own on the host beside the device, outside everything the
  // device sees (keys, packages, files made with host tools); made at the first call and
  // removed with the device.
  std::filesystem::path HostFolder() const {
    std::filesystem::path dir = HostFolderPath();
    std::filesystem::create_directories(dir);
    return dir;
  }

  // Starts a program of the store, which ends with the device at the latest.
  std::optional<ProcessId> Start(std::u16string_view image, std::u16string_view commandLine) {
    std::optional<ProcessId> pid = CreateProcess(image, commandLine);
    if (pid) started_.push_back(*pid);
    return pid;
  }
  // A program started otherwise (by another program, by the handset command) that is to
  // end with the device too.
  void EndWithDevice(ProcessId pid) { started_.push_back(pid); }

  // Writes a file of the store; relative is a host-style path below the store.
  void Put(const std::string& relative, std::string_view content) const {
    std::filesystem::path to = Store() / relative;
    std::filesystem::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary) << content;
  }
  // Copies a host file into the store.
  void Install(const std::filesystem::path& from, const std::string& relative) const {
    std::filesystem::path to = Store() / relative;
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  }

 private:
  static std::filesystem::path FreshFolder(const std::string& tag) {
    static std::atomic<int> serial{0};
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (tag + "-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++serial));
    RemoveTree(dir);
    RemoveTree(dir.string() + "-host");
    return dir;
  }

  std::filesystem::path HostFolderPath() const { return root_.string() + "-host"; }

  std::filesystem::path root_;
  bool made_;
  std::vector<ProcessId> started_;
};

// Every test of the suite runs on a device of its own; root_ is its folder.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.emplace("device");
    ASSERT_TRUE(device_->Made());
    root_ = device_->Root();
  }
  void TearDown() override { device_.reset(); }

  std::filesystem::path Store() const { return root_ / "store"; }
  std::optional<ProcessId> Start(std::u16string_view image, std::u16string_view commandLine) {
    return device_->Start(image, commandLine);
  }

  // The text of a report the program writes, once it is there (nullopt after a long wait).
  std::optional<std::string> AwaitReport(const std::string& relative) {
    std::filesystem::path file = Store() / relative;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(file)) return ReadWhole(file);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  std::optional<TempDevice> device_;
  std::filesystem::path root_;
};

}  // namespace handset::testing
