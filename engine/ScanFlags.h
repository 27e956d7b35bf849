// The stop and pause flags of a scan, set by the owner and read by the scan thread.
#pragma once
#include <atomic>
#include <cstdint>

// Single bytes, each set or cleared in one store and read at the scan's checks.
struct ScanFlags {
  std::atomic<uint8_t> stop{0};
  std::atomic<uint8_t> pause{0};
};
