// handset ps: lists the device's processes.
#include <cstdio>

#include "Command.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Ps(const Invocation& inv) {
  if (!inv.args.empty()) {
    UsageError("ps", "takes no arguments");
    return 2;
  }
  auto snapshot = ToolhelpSnapshot::Take(kSnapProcess);
  if (!snapshot) {
    std::fprintf(stderr, "handset ps: cannot read the process table (%s)\n", ErrorText(GetLastError()).c_str());
    return 1;
  }
  std::printf("%8s %8s %7s  %s\n", "PID", "PARENT", "THREADS", "PROGRAM");
  for (const ProcessEntry& p : snapshot->Processes()) {
    std::u16string path = GetProcessImagePath(p.processId);
    if (path.empty()) continue;  // ended since the snapshot
    std::printf("%8u %8u %7u  %s\n", p.processId, p.parentProcessId, p.threadCount, TerminalText(path).c_str());
  }
  return 0;
}

const Command psCommand("ps", "", "Lists the device's processes.", Ps);

}  // namespace
}  // namespace handset::cli
