// The limits that keep a hostile archive from taking the device down, and whether archives
// are opened at all.
#pragma once
#include <cstdint>

// One archive file with everything nested in it is one budget: the member data and the
// members of every level count together. Past a limit the rest of the archive where it
// was passed is skipped (the whole file for the two budgets), and the skip is reported.
struct ArchiveLimits {
  static constexpr uint64_t kMiB = 1024 * 1024;

  uint64_t archiveBytes = 100 * kMiB;  // member data read from one file, all levels together
  uint64_t memberBytes = 25 * kMiB;    // data of one member; larger members are not matched
  uint32_t members = 10000;            // entries of one file, all levels together
  uint32_t depth = 3;                  // archive levels opened: the file itself is level 1
  uint32_t ratio = 1000;               // data per compressed byte that stops a member ...
  uint64_t ratioFloor = 1 * kMiB;      // ... once it has given more than this much data
};

// The scan's choice: open archives (the default) or match them as plain files only.
struct ArchiveOptions {
  bool scan = true;
  ArchiveLimits limits;
};
