// The result of scanning one object, handed to the result sink.
#pragma once
#include <cstdint>

#include "handset/FileStore.h"

struct ArchiveReport;
struct QuarantineOutcome;
struct ScanContext;
struct ScanStats;

// Cleared to zeros before use: `ScanRecord record{};`.
struct ScanRecord {
  static constexpr unsigned kNameSize = 48;
  static constexpr unsigned kNameLimit = 32;  // characters of the composed name kept

  ScanContext* context;
  char16_t path[handset::kMaxPath];  // terminated
  uint8_t infected;
  int32_t signatureIndex;  // meaningful when infected by a sampled signature; -1 for a hash
  uint8_t hashKind;        // 0, or 1 + HashDb::Kind when a hash signature matched
  int32_t result;          // a KillAction result code, 0 unless an action ran
  char16_t virusName[kNameSize];  // terminated
  ScanStats* stats;
  // When the object was read as an archive: the member that carried the find and what was
  // skipped inside (owned by the scanner, valid during the sink's call); null otherwise.
  const ArchiveReport* archive;
  // When the action's removal step asked the quarantine: whether it took the file, or why
  // not, and the entries it dropped for room (owned by the scanner, valid during the sink's
  // call); null otherwise.
  const QuarantineOutcome* quarantine;
  // The file that was read, for a find (unknown otherwise): an owner that moves or copies
  // the find itself does it only while the name still holds that file.
  handset::FileId fileId;
};
