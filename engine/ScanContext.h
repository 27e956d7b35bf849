// The settings a scan runs with: the action, the executables-only filter, the result sink,
// the counters and the archive options.
#pragma once
#include <atomic>
#include <cstdint>

#include "ArchiveLimits.h"

class CCallback;
class CQuarantine;
struct ScanStats;

// The owner may change the action and the filter while a scan runs (the settings dialog
// does), so both are atomics read afresh at every object.
struct ScanContext {
  std::atomic<int32_t> action{0};           // a KillAction action code
  std::atomic<int32_t> executablesOnly{0};  // 32-bit boolean
  CCallback* sink = nullptr;                // not owned
  ScanStats* stats = nullptr;               // not owned
  // Whether archives are opened and their limits: set before the walk by the thread that
  // runs the scan, and read only by it.
  ArchiveOptions archives;
  // Where the removal step puts what it removes (not owned; none deletes it), set before
  // the walk. Its folder is never scanned.
  CQuarantine* quarantine = nullptr;
};
