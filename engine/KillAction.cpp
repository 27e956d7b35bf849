// Mapping of the kill-type setting and the actions on infected files.
#include "KillAction.h"

#include "ScanTarget.h"
#include "handset/FileStore.h"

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

int32_t KillAction::Apply(const ScanTarget& target, int32_t action, const char16_t* path) {
  if (action != kClean && action != kDelete) return kIgnored;
  if (target.kind == ScanTarget::kRunningProgram) {
    return ApplyToRunningProgram(target, action, path);
  }
  bool deleted = RemoveScannedFile(target, path);
  if (action == kClean) return deleted ? kCleanSucceeded : kCleanFailed;
  return deleted ? kDeleteSucceeded : kDeleteFailed;
}

bool KillAction::RemoveScannedFile(const ScanTarget& target, const char16_t* path) {
  return handset::DeleteFileIfSame(path, target.fileId);
}
