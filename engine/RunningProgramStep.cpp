// The scanner's running-program step: the program file of every process of the device is
// scanned, and an infected program is ended before its file is deleted.
#include "KillAction.h"
#include "ScanJob.h"
#include "ScanTarget.h"
#include "handset/FileStore.h"
#include "handset/Process.h"

void ScanJob::ScanRunningPrograms() {
  std::unique_ptr<handset::ToolhelpSnapshot> snapshot =
      handset::ToolhelpSnapshot::Take(handset::kSnapProcess);
  if (!snapshot) return;
  for (const handset::ProcessEntry& entry : snapshot->Processes()) {
    if (IsStopped()) return;
    if (entry.processId == 0) continue;
    std::u16string path = handset::GetProcessImagePath(entry.processId);
    ScanObject(path, ScanTarget::kRunningProgram, entry.processId);
  }
}

int32_t KillAction::ApplyToRunningProgram(const ScanTarget& target, int32_t action, const char16_t* path,
                                          const QuarantineRequest* quarantine) {
  int32_t failed = action == kClean ? kCleanFailed : kDeleteFailed;
  if (target.processId == 0) return failed;
  std::unique_ptr<handset::ProcessHandle> process = handset::ProcessHandle::Open(target.processId);
  if (!process || !process->Terminate(0)) return failed;
  // The program file can only go once the process has really ended.
  process->Wait(5000);
  if (!RemoveScannedFile(target, path, quarantine)) return failed;
  return action == kClean ? kCleanSucceeded : kDeleteSucceeded;
}
