// The counters of one scan, written by the scan thread and read by its owner.
#pragma once
#include <atomic>
#include <cstdint>

// Each counter is a single 32-bit value read and written whole by two threads without a
// lock; atomics make that well defined without changing its cost.
struct ScanStats {
  std::atomic<int32_t> scanned{0};
  std::atomic<int32_t> found{0};

  void Clear() {
    scanned = 0;
    found = 0;
  }
};
