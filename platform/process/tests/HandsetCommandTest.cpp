// The handset command's run, ps and kill on a device's processes.
#include <sys/wait.h>

#include <cstdio>

#include "DeviceFixture.h"
#include "HostTool.h"

namespace handset::testing {
namespace {

class HandsetCommandTest : public DeviceFixture {
 protected:
  // Runs `handset --device ROOT <args>`; returns its exit status and its output.
  int Handset(const std::string& args, std::string* output = nullptr) {
    ToolResult result = RunShell(ToolPath("handset") + " --device " + ShellQuote(root_.string()) + " " + args);
    if (output != nullptr) *output = result.out;
    return result.exitCode;
  }
};

TEST_F(HandsetCommandTest, RunPsAndKill) {
  EXPECT_EQ(Handset("run --wait '\\Program Files\\Fix\\ProcTest.exe' exit 42"), 42);

  // Without --wait it prints the pid and returns while the program runs on.
  std::string out;
  ASSERT_EQ(Handset("run '\\Program Files\\Fix\\ProcTest.exe' sleep", &out), 0);
  ProcessId pid = static_cast<ProcessId>(std::stoul(out));
  device_->EndWithDevice(pid);
  auto process = ProcessHandle::Open(pid);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->ExitCode(), kStillActive);

  ASSERT_EQ(Handset("ps", &out), 0);
  EXPECT_NE(out.find(std::to_string(pid) + " "), std::string::npos) << out;
  EXPECT_NE(out.find("\\Program Files\\Fix\\ProcTest.exe"), std::string::npos) << out;

  EXPECT_EQ(Handset("kill " + std::to_string(CurrentProcessId()) + " 2>/dev/null"), 1);  // not a device process
  EXPECT_EQ(Handset("kill nonsense 2>/dev/null"), 2);
  ASSERT_EQ(Handset("kill " + std::to_string(pid) + " 6"), 0);
  ASSERT_EQ(process->Wait(kInfinite), kWaitObject0);
  EXPECT_EQ(process->ExitCode(), 6u);
  ASSERT_EQ(Handset("ps", &out), 0);
  EXPECT_EQ(out.find("ProcTest.exe"), std::string::npos) << out;

  EXPECT_EQ(Handset("run '\\Windows\\missing.exe' 2>/dev/null"), 1);
}

TEST_F(HandsetCommandTest, APushedProgramRuns) {
  const std::string program = std::string(HANDSET_BIN_DIR) + "/fixture/ProcTest.exe";
  ASSERT_EQ(Handset("push '" + program + "' '\\Pushed\\P.exe'"), 0);
  EXPECT_EQ(Handset("run --wait '\\Pushed\\P.exe' exit 7"), 7);
}

}  // namespace
}  // namespace handset::testing
