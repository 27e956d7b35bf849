// handset kill: ends a process of the device.
#include <cstdio>
#include <cstdlib>

#include "Command.h"
#include "handset/Errors.h"
#include "handset/Process.h"

namespace handset::cli {

namespace {

// Ends a process by its number and returns only once the process is seen to be gone. Kill turns
// its one or two arguments into 32-bit numbers with ParseNumber, opens the process, checks that it
// still runs, then terminates it and waits. Bad arguments give exit code 2, a failed kill gives 1.
bool ParseNumber(const std::string& text, uint32_t* out) {
  // Digits only, since strtoull would also take blanks and a sign; ten digits cannot overflow 64
  // bits.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  // 4294967296 also has ten digits and is refused here.
  if (v > 0xFFFFFFFFull) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

int Kill(const Invocation& inv) {
  uint32_t pid = 0;
  uint32_t code = 1;
  if (inv.args.empty() || inv.args.size() > 2 || !ParseNumber(inv.args[0], &pid) ||
      (inv.args.size() == 2 && !ParseNumber(inv.args[1], &code))) {
    ShowUsage("kill");
    return 2;
  }
  // Only processes of this device can be opened, so no host process can be hit.
  auto process = ProcessHandle::Open(pid);
  if (!process || process->ExitCode() != kStillActive) {
    std::fprintf(stderr, "handset kill: %u is no running process of this device\n", pid);
    return 1;
  }
  if (!process->Terminate(code) || process->Wait(10000) != kWaitObject0) {
    std::fprintf(stderr, "handset kill: cannot end process %u (%s)\n", pid, ErrorText(GetLastError()).c_str());
    return 1;
  }
  return 0;
}

const Command killCommand("kill", "PID [EXITCODE]", "Ends a process of the device with EXITCODE (default 1).", Kill);

}  // namespace
}  // namespace handset::cli
