// Opened device processes: ending, waiting for and reading the exit code of one.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "HostProcess.h"
#include "ProcessTable.h"
#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

// A process that ended without recording a code (it crashed or was killed from the
// host) reports this one.
constexpr uint32_t kUnrecordedExitCode = 1;

// A descriptor of the process that stays with it even if the host reuses its pid;
// -1 when it has ended or cannot be had.
int OpenPidfd(ProcessId pid, uint64_t startTime) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return -1;
  // Opened after the check would be racy; checked after opening, it names our process.
  if (!host::IsRunning(pid, startTime)) {
    host::Close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<ProcessHandle> ProcessHandle::Open(ProcessId pid) {
  if (pid == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  std::optional<ProcessTable> table = ProcessTable::Open();
  if (!table) return nullptr;
  std::optional<ProcessRecord> record = table->Find(pid);
  // A process that has just ended can still be opened while its record stays, so a
  // creator can always learn its child's exit code.
  if (record && !record->exitCode && !host::IsRunning(pid, record->startTime)) {
    // It may have recorded its code and ended between the two looks: a process records
    // its code before it ends, so a second look at the record finds it.
    std::optional<ProcessRecord> again = table->Find(pid);
    if (again && again->startTime == record->startTime) record = again;
  }
  if (!record || (!record->exitCode && !host::IsRunning(pid, record->startTime))) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  return std::make_unique<ProcessHandle>(pid, record->startTime);
}

bool ProcessHandle::Terminate(uint32_t exitCode) {
  int fd = OpenPidfd(pid_, startTime_);
  if (fd < 0) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  // The code is recorded first, so a waiter woken by the end reads it.
  if (std::optional<ProcessTable> table = ProcessTable::Open()) table->RecordExit(pid_, startTime_, exitCode);
  bool ok = syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0 || errno == ESRCH;
  host::Close(fd);
  if (!ok) SetLastError(kErrorAccessDenied);
  return ok;
}

uint32_t ProcessHandle::Wait(uint32_t milliseconds) {
  int fd = OpenPidfd(pid_, startTime_);
  if (fd < 0) {
    if (host::IsRunning(pid_, startTime_)) {
      // No pidfd on this host: look again now and then.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      while (host::IsRunning(pid_, startTime_)) {
        if (milliseconds != kInfinite && std::chrono::steady_clock::now() >= deadline) return kWaitTimeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return kWaitObject0;
  }
  // The descriptor becomes readable when the process ends.
  pollfd p{fd, POLLIN, 0};
  uint32_t result = kWaitTimeout;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int timeout = -1;
    if (milliseconds != kInfinite) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 1 << 30));
    }
    int n = poll(&p, 1, timeout);
    if (n > 0) {
      result = kWaitObject0;
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = kWaitFailed;
      break;
    }
    if (timeout != 1 << 30) break;
  }
  host::Close(fd);
  return result;
}

uint32_t ProcessHandle::ExitCode() {
  std::optional<ProcessTable> table = ProcessTable::Open();
  std::optional<ProcessRecord> record;
  if (table) record = table->Find(pid_);
  if (record && record->startTime == startTime_ && record->exitCode) return *record->exitCode;
  if (host::IsRunning(pid_, startTime_)) return kStillActive;
  // The program may be recording its code at this moment.
  if (table) record = table->Find(pid_);
  if (record && record->startTime == startTime_ && record->exitCode) return *record->exitCode;
  return kUnrecordedExitCode;
}

std::u16string GetProcessImagePath(ProcessId pid) {
  std::optional<ProcessTable> table = ProcessTable::Open();
  if (!table || pid == 0) return {};
  std::optional<ProcessRecord> record = table->Find(pid);
  if (!record || !ProcessTable::IsLive(*record)) return {};
  return record->image;
}

}  // namespace handset
