// handset stop: stops the device's services, then ends its shell and every other program.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Command.h"
#include "RequireDevice.h"
#include "ShellClient.h"
#include "handset/Device.h"
#include "handset/Process.h"
#include "handset/Services.h"

namespace handset::cli {

namespace {

constexpr int kServiceStopSeconds = 15;

int Stop(const Invocation& inv) {
  if (!inv.args.empty()) {
    UsageError("stop", "takes no arguments");
    return 2;
  }
  if (!RequireDevice("stop")) return 1;
  // The services stop first, while the shell still runs: their clean-up removes tray
  // icons and windows there. The host waits for their threads and then ends.
  if (ServiceHostRuns() && !StopServiceHost(kServiceStopSeconds))
    std::fprintf(stderr, "handset stop: the service host did not stop its services in time\n");
  // A shell that runs ends by itself, removing its socket and address; a missing one is fine.
  if (!ScreenUrl().empty() && AskShell("stop", protocol::shell::Stop{}, 5)) {
    // It is given the time to do so before what still runs is ended.
    const std::filesystem::path socket = Device::Current()->RunFolder() / "shell.sock";
    for (int i = 0; i < 500 && (std::filesystem::exists(socket) || !ScreenUrl().empty()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  int failed = 0;
  for (int round = 0; round < 2; ++round) {
    auto snapshot = ToolhelpSnapshot::Take(kSnapProcess);
    if (!snapshot) break;
    for (const ProcessEntry& p : snapshot->Processes()) {
      if (p.processId == CurrentProcessId()) continue;
      auto process = ProcessHandle::Open(p.processId);
      if (!process || process->ExitCode() != kStillActive) continue;
      if (!process->Terminate(0) || process->Wait(10000) != kWaitObject0) {
        if (round == 1) {
          std::fprintf(stderr, "handset stop: cannot end process %u\n", p.processId);
          ++failed;
        }
      }
    }
  }
  return failed == 0 ? 0 : 1;
}

const Command stopCommand("stop", "", "Stops the services, then ends the shell and every program of the device.", Stop);

}  // namespace
}  // namespace handset::cli
