// The action codes of a scan and the result codes an action reports.
#pragma once
#include <cstdint>

#include <string_view>

#include "handset/Process.h"

class CQuarantine;
struct QuarantineOutcome;
struct ScanTarget;

// Where the removal step puts what it removes: the quarantine, with the virus name for the
// entry's record, and where it tells what became of the file.
struct QuarantineRequest {
  CQuarantine* quarantine = nullptr;
  std::u16string_view virusName;
  QuarantineOutcome* outcome = nullptr;
};

struct KillAction {
  // Action codes, the context's action. Code 1 is never produced.
  enum : int32_t {
    kIgnore = 0,
    kClean = 2,
    kDelete = 3,
  };
  // Result codes, the record's result. Cleaning removes the file like deleting; the two
  // differ only in the code they report, whether the file went into the quarantine or
  // not. No action produces the quarantine codes.
  enum : int32_t {
    kIgnored = 0,
    kCleanSucceeded = 1,
    kDeleteSucceeded = 2,
    kQuarantineSucceeded = 3,
    kCleanFailed = 4,
    kDeleteFailed = 5,
    kQuarantineFailed = 6,
  };

  // The action of a "KillType" setting: 0 clean, 1 delete, 2 ignore; any other value,
  // including -1 for a missing one, cleans.
  static int32_t FromKillType(int32_t killType);
  // Runs `action` on the scanned object whose path is `path` and returns the result code.
  // A file is removed; a running program is ended and its program file removed. With a
  // quarantine (`quarantine` and its quarantine given) the file is moved into it instead.
  static int32_t Apply(const ScanTarget& target, int32_t action, const char16_t* path,
                       const QuarantineRequest* quarantine = nullptr);
  // The running-program part of Apply; only the scanner's build ends processes.
  static int32_t ApplyToRunningProgram(const ScanTarget& target, int32_t action,
                                       const char16_t* path, const QuarantineRequest* quarantine);
  // The removal step of every action that removes a file: `path` goes only while it still
  // names the very file that was read (target.fileId), reached relative to the folder the
  // walk holds open and never through a link, so a folder renamed and replaced by a link
  // during the scan costs nothing outside it. With a quarantine the file is moved into it
  // by the same rule; only when the quarantine cannot take it (too large for it, no space,
  // a failed write) is it deleted, and the outcome says so. False (the platform's last
  // error set) when the file could not be removed or is not that file any more.
  static bool RemoveScannedFile(const ScanTarget& target, const char16_t* path,
                                const QuarantineRequest* quarantine = nullptr);
};
