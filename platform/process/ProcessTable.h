// The device's process table: one small file per process in run/procs.
//
// An entry is a text file named after the pid:
//   pid=<decimal>\nparent=<decimal>\nstart=<host start time>\n[exit=<decimal>\n]image=<UTF-8 to end of file>
// The host start time tells a live entry from a stale one whose pid the host reused.
// An entry with an exit code belongs to a process that has ended; it stays a while so
// that waiters can read the code, then whoever reads the table removes it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "handset/Process.h"

namespace handset {

struct ProcessRecord {
  ProcessId pid = 0;
  ProcessId parent = 0;
  uint64_t startTime = 0;
  std::u16string image;  // device path of the program file
  std::optional<uint32_t> exitCode;
};

class ProcessTable {
 public:
  // The table of the current device (outside a device, of this user's host processes
  // started through the platform). nullopt (last error set) when its folder cannot be made.
  static std::optional<ProcessTable> Open();

  // Adds the record unless a record of the same process is there already; replaces a
  // stale record of an earlier process with the same pid.
  bool Register(const ProcessRecord& record);
  // Records the exit code of the process that started at startTime; the first code
  // recorded stays.
  bool RecordExit(ProcessId pid, uint64_t startTime, uint32_t exitCode);
  // The record of pid, whatever its state; nullopt when there is none.
  std::optional<ProcessRecord> Find(ProcessId pid) const;
  // Whether the record is of a process that still runs.
  static bool IsLive(const ProcessRecord& record);
  // Records of the processes that still run, in pid order; removes records left behind
  // by processes that ended long enough ago.
  std::vector<ProcessRecord> Live();

 private:
  explicit ProcessTable(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path EntryPath(ProcessId pid) const { return folder_ / std::to_string(pid); }
  bool WriteTemporary(const ProcessRecord& record, std::filesystem::path* tmp) const;
  std::filesystem::path folder_;
};

}  // namespace handset
