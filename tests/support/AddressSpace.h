// Runs part of a test in a child process whose address space may grow only a given amount
// beyond what it holds at the start, so that a memory bound binds there alone.
#pragma once
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "ChildProcesses.h"

namespace handset::testing {

// The exit code of `body()` run in a child limited to its address space at the fork plus
// `spare` bytes: 10 when the limit could not be set, -1 when the child did not exit.
template <class Body>
int RunWithSpareAddressSpace(rlim_t spare, Body body) {
  return RunInChild([&] {
    std::ifstream status("/proc/self/status");
    rlim_t size = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0) size = std::stoull(line.substr(7)) * 1024;
    }
    struct rlimit limit{size + spare, size + spare};
    if (size == 0 || setrlimit(RLIMIT_AS, &limit) != 0) return 10;
    return body();
  });
}

}  // namespace handset::testing
