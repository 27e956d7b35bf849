// Starting the service host again after it ended without a stop.
#include "ServiceHostWatch.h"

#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace handset::shell {

namespace {

constexpr char16_t kHostImage[] = u"\\Windows\\services.exe";

}  // namespace

bool ServiceHostWatch::FindRunning() {
  auto snapshot = ToolhelpSnapshot::Take(kSnapProcess);
  if (!snapshot) return false;
  for (const ProcessEntry& p : snapshot->Processes()) {
    if (!EqualsNoCase(p.exeFile, u"services.exe") || !EqualsNoCase(GetProcessImagePath(p.processId), kHostImage))
      continue;
    auto process = ProcessHandle::Open(p.processId);
    if (process && process->ExitCode() == kStillActive) {
      host_ = std::move(process);
      return true;
    }
  }
  return false;
}

void ServiceHostWatch::Check(Clock::time_point now) {
  if (host_) {
    const uint32_t code = host_->ExitCode();
    if (code == kStillActive) return;
    host_.reset();
    // A host that was asked to stop ends with 0 and stays ended.
    if (code == 0) return;
    log_("shell: the service host ended without a stop (exit code " + std::to_string(code) + ")");
    restartDue_ = true;
    toldWaiting_ = false;
  }
  // A host that runs (the boot's, or one started meanwhile) is the one watched.
  if (FindRunning()) {
    restartDue_ = false;
    return;
  }
  if (restartDue_) StartAgain(now);
}

void ServiceHostWatch::StartAgain(Clock::time_point now) {
  while (!starts_.empty() && now - starts_.front() >= kWindow) starts_.pop_front();
  if (starts_.size() >= kMaxStarts) {
    if (!toldWaiting_) {
      log_("shell: the service host was started again " + std::to_string(kMaxStarts) +
           " times within a minute; the next start waits");
      toldWaiting_ = true;
    }
    return;
  }
  restartDue_ = false;
  // An uninstalled host is not looked for again.
  if (GetFileAttributes(kHostImage) == kInvalidAttributes) return;
  starts_.push_back(now);
  std::optional<ProcessId> pid = CreateProcess(kHostImage, u"");
  if (!pid) {
    log_("shell: cannot start the service host again (" + ErrorText(GetLastError()) + ")");
    restartDue_ = true;  // tried again within the limit
    return;
  }
  log_("shell: started the service host again (process " + std::to_string(*pid) + ")");
  toldWaiting_ = false;
  host_ = ProcessHandle::Open(*pid);
  // Gone before it could be opened: it ended without a stop too.
  if (!host_) restartDue_ = true;
}

}  // namespace handset::shell
