// Processes of the device: creation, the process table, tool-help snapshots, ending.
//
// Every program started from the device's store is a device process and appears in the
// device's process table; host processes never appear. Process and thread ids are 32-bit.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace handset {

using ProcessId = uint32_t;
using ThreadId = uint32_t;

constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kStillActive = 259;

ProcessId CurrentProcessId();
ThreadId CurrentThreadId();

// Starts the store program `imagePath` (a device path; outside a device a host path) with
// `commandLine` as the text after the program name. The new process belongs to the same
// device, is detached from its creator and has no terminal: its output is appended to
// the device's run/console.log. Returns its id, or nullopt with last error set.
std::optional<ProcessId> CreateProcess(std::u16string_view imagePath, std::u16string_view commandLine);

// An opened device process.
class ProcessHandle {
 public:
  // nullptr (last error set) when pid is 0 or not a live process of this device. A
  // device process that ended moments ago can still be opened for its exit code.
  static std::unique_ptr<ProcessHandle> Open(ProcessId pid);
  ProcessId Id() const { return pid_; }
  bool Terminate(uint32_t exitCode);
  // kWaitObject0 when the process has ended, kWaitTimeout otherwise.
  uint32_t Wait(uint32_t milliseconds);
  // kStillActive while running; 1 for a process that died without recording a code.
  uint32_t ExitCode();
  explicit ProcessHandle(ProcessId pid, uint64_t startTime) : pid_(pid), startTime_(startTime) {}

 private:
  ProcessId pid_;
  uint64_t startTime_;
};

// Device path of a live device process's program file; empty when there is none.
std::u16string GetProcessImagePath(ProcessId pid);
// The calling program's own file as a device path (a host path outside a device).
std::u16string GetModuleFileName();
// The calling program's folder: its file's path up to and including the last backslash.
std::u16string GetProgramFolder();
// The command line the calling program was started with (text after the program name).
std::u16string GetCommandLine();
// Ends the calling process with exitCode, recording it for waiters.
[[noreturn]] void ExitProcess(uint32_t exitCode);

// Tool-help snapshot entries.
struct ProcessEntry {
  ProcessId processId;
  ProcessId parentProcessId;
  uint32_t threadCount;
  int32_t basePriority;     // priority class base
  std::u16string exeFile;   // the program file's name, without folder
};
struct ThreadEntry {
  ThreadId threadId;
  ProcessId ownerProcessId;
  int32_t basePriority;
  int32_t deltaPriority;
};

constexpr uint32_t kSnapProcess = 0x2;
constexpr uint32_t kSnapThread = 0x4;

// A snapshot of the device's processes and/or threads, taken at once.
class ToolhelpSnapshot {
 public:
  // nullptr (last error set) when the process table cannot be read.
  static std::unique_ptr<ToolhelpSnapshot> Take(uint32_t flags);
  const std::vector<ProcessEntry>& Processes() const { return processes_; }
  const std::vector<ThreadEntry>& Threads() const { return threads_; }

 private:
  std::vector<ProcessEntry> processes_;
  std::vector<ThreadEntry> threads_;
};

}  // namespace handset

#pragma GCC visibility pop
