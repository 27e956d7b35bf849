// One file kvscan scanned, or a path of the walk it could not or would not scan.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveReport.h"

struct ScanResult {
  std::u16string path;
  bool tooLong = false;   // not scanned: the path is too long for the handset
  bool moved = false;     // not scanned: its folder was replaced by another after it was listed
  bool special = false;   // not scanned: a FIFO, socket or device node
  uint32_t unlisted = 0;  // not scanned: a folder whose listing failed with this error
  bool opened = false;
  bool infected = false;
  int32_t signatureIndex = -1;
  uint8_t hashKind = 0;  // ScanRecord's: 0, or 1 + HashDb::Kind for a hash find
  int32_t outcome = 0;
  std::u16string virusName;
  MemberChain member;                   // the member that carried the find, if one did
  std::vector<ArchiveSkipEntry> skips;  // what was skipped inside the archive
  uint32_t skipCount = 0;               // all skips, also those past the listed ones
  // --move or --copy: where the find went (empty when it did not), or why it did not.
  bool taken = false;
  std::u16string takenTo;
  uint32_t takeError = 0;
};
