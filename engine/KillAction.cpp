// Mapping of the kill-type setting and the actions on infected files.
#include "KillAction.h"

#include "CQuarantine.h"
#include "ScanTarget.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"

// Turns a stored kill type into an action code and carries that action out on a detected object.
// Apply hands running programs to ApplyToRunningProgram and files to RemoveScannedFile, which
// offers the file to a quarantine when one is given and otherwise deletes it. The boolean that
// comes back becomes the clean or delete result code.
int32_t KillAction::FromKillType(int32_t killType) {
  switch (killType) {
    case 1:
      return kDelete;
    case 2:
      return kIgnore;
    default:
      return kClean;
  }
}

int32_t KillAction::Apply(const ScanTarget& target, int32_t action, const char16_t* path,
                          const QuarantineRequest* quarantine) {
  if (action != kClean && action != kDelete) return kIgnored;
  if (target.kind == ScanTarget::kRunningProgram) {
    return ApplyToRunningProgram(target, action, path, quarantine);
  }
  bool deleted = RemoveScannedFile(target, path, quarantine);
  if (action == kClean) return deleted ? kCleanSucceeded : kCleanFailed;
  return deleted ? kDeleteSucceeded : kDeleteFailed;
}

bool KillAction::RemoveScannedFile(const ScanTarget& target, const char16_t* path,
                                   const QuarantineRequest* quarantine) {
  if (quarantine != nullptr && quarantine->quarantine != nullptr) {
    QuarantineOutcome outcome =
        quarantine->quarantine->Take(path, target.fileId, quarantine->virusName, QuarantineLimit());
    // Both values are copied out first, because the outcome is moved into the caller's object
    // below.
    const QuarantineTake result = outcome.result;
    const uint32_t error = outcome.error;
    if (quarantine->outcome != nullptr) {
      *quarantine->outcome = std::move(outcome);
      quarantine->outcome->tried = true;
    }
    if (result == QuarantineTake::kTaken) return true;
    // A path that no longer names the scanned file must not reach the deletion below; other
    // refusals do.
    if (result == QuarantineTake::kNotSame) {
      handset::SetLastError(error);
      return false;
    }
  }
  return handset::DeleteFileIfSame(path, target.fileId);
}
