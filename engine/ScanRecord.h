// The result of scanning one object, handed to the result sink.
#pragma once
#include <cstdint>

#include "handset/FileStore.h"

struct ScanContext;
struct ScanStats;

// Cleared to zeros before use: `ScanRecord record{};`.
struct ScanRecord {
  static constexpr unsigned kNameSize = 48;
  static constexpr unsigned kNameLimit = 32;  // characters of the composed name kept

  ScanContext* context;
  char16_t path[handset::kMaxPath];  // terminated
  uint8_t infected;
  int32_t signatureIndex;  // meaningful when infected
  int32_t result;          // a KillAction result code, 0 unless an action ran
  char16_t virusName[kNameSize];  // terminated
  ScanStats* stats;
};
