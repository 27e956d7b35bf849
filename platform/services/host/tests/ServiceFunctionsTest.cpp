// The service functions of coredll.dll against the service host running as the device's
// program: a service activated, found by its handle name with its library, deregistered,
// and the errors a caller gets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "TempDevice.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Services.h"

using namespace handset;

namespace {

class ServiceFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Made());
    device_.Install(std::string(HANDSET_BIN_DIR) + "/../tests/TestService.dll", "Windows/TestService.dll");
    RegistryKey key;
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"Services\\Tester", key), kErrorSuccess);
    key.SetString(u"Dll", u"\\Windows\\TestService.dll");
    key.SetString(u"Prefix", u"TST");
    key.SetDword(u"Index", 0);
    // Not started at the host's start: the test activates it.
    ASSERT_EQ(RegistryKey::Create(RegistryRoot::kLocalMachine, u"Services\\Later", key), kErrorSuccess);
    key.SetString(u"Dll", u"\\Windows\\TestService.dll");
    key.SetString(u"Prefix", u"TST");
    key.SetDword(u"Index", 1);
    ASSERT_FALSE(ServiceHostRuns());
    auto pid = CreateProcess(u"\\Windows\\services.exe", u"");
    ASSERT_TRUE(pid);
    host_ = ProcessHandle::Open(*pid);
    for (int i = 0; i < 500 && !ServiceHostRuns(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ServiceHostRuns());
  }
  void TearDown() override {
    if (host_ && ServiceHostRuns()) StopServiceHost(10);
    if (host_ && host_->Wait(10000) != kWaitObject0) host_->Terminate(1);
  }
  std::string Calls() {
    std::ifstream in(device_.Store() / "Temp" / "TestService.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  handset::testing::TempDevice device_{"svcfn"};
  std::unique_ptr<ProcessHandle> host_;
};

TEST_F(ServiceFunctionsTest, ActivateFindAndDeregisterThroughTheHost) {
  // Both registered services started with the host; the one is stopped and started again.
  auto list = ListRunningServices();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].handleName, u"TST1:");  // registry order: "Later" before "Tester"
  EXPECT_EQ((*list)[1].name, u"Tester");
  uintptr_t later = GetServiceHandle(u"TST1:", nullptr, nullptr);
  ASSERT_NE(later, 0u);
  EXPECT_EQ(DeregisterService(later), 1);
  EXPECT_EQ(GetServiceHandle(u"TST1:", nullptr, nullptr), 0u);
  EXPECT_EQ(GetLastError(), kErrorServiceNotActive);
  EXPECT_EQ(DeregisterService(later), 0);
  EXPECT_EQ(GetLastError(), kErrorServiceNotActive);

  uintptr_t again = ActivateService(u"Later", 3);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, later);
  EXPECT_EQ(ActivateService(u"Later", 3), 0u);
  EXPECT_EQ(GetLastError(), kErrorServiceAlreadyRunning);
  EXPECT_EQ(ActivateService(u"Nobody", 0), 0u);
  EXPECT_EQ(GetLastError(), kErrorServiceDoesNotExist);

  // The library's path, also when the caller's buffer is too small.
  char16_t dll[64];
  uint32_t units = 4;
  EXPECT_EQ(GetServiceHandle(u"tst1:", dll, &units), 0u);
  EXPECT_EQ(GetLastError(), kErrorInsufficientBuffer);
  EXPECT_EQ(units, std::u16string(u"\\Windows\\TestService.dll").size() + 1);
  units = 64;
  EXPECT_EQ(GetServiceHandle(u"tst1:", dll, &units), again);
  EXPECT_EQ(std::u16string(dll), u"\\Windows\\TestService.dll");

  EXPECT_EQ(Calls(), "Init(0);Init(0);Deinit(7);Init(3);");
  // A second host ends at once and leaves the running one alone.
  auto second = CreateProcess(u"\\Windows\\services.exe", u"");
  ASSERT_TRUE(second);
  auto secondHost = ProcessHandle::Open(*second);
  ASSERT_TRUE(secondHost);
  ASSERT_EQ(secondHost->Wait(10000), kWaitObject0);
  EXPECT_EQ(secondHost->ExitCode(), 1u);
  EXPECT_EQ(GetServiceHandle(u"TST1:", nullptr, nullptr), again);
  // The stop calls Deinit of what runs, newest first, and the host ends after its threads.
  EXPECT_TRUE(StopServiceHost(10));
  ASSERT_EQ(host_->Wait(10000), kWaitObject0);
  EXPECT_FALSE(ServiceHostRuns());
  std::string calls = Calls();
  EXPECT_EQ(calls.rfind("Init(0);Init(0);Deinit(7);Init(3);Deinit(7);Deinit(7);", 0), 0u) << calls;
  EXPECT_NE(calls.find("thread ended;"), std::string::npos) << calls;
  EXPECT_EQ(ActivateService(u"Later", 0), 0u);  // no host any more
}

}  // namespace
