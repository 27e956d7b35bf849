// The service's build of the engine has no running-program step: it never scans processes
// and never ends one.
#include "KillAction.h"
#include "ScanJob.h"

void ScanJob::ScanRunningPrograms() {}

int32_t KillAction::ApplyToRunningProgram(const ScanTarget&, int32_t action, const char16_t*,
                                          const QuarantineRequest*) {
  return action == kClean ? kCleanFailed : kDeleteFailed;
}
