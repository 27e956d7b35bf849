// What the host knows about one of its processes, read from /proc.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "handset/Process.h"

namespace handset::host {

// The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat);
// with the pid it names one process even when pids are reused. nullopt when there is
// no such process or it has ended (a zombie counts as ended).
std::optional<uint64_t> StartTime(ProcessId pid);
// Whether pid is still the running process that started at `startTime`.
bool IsRunning(ProcessId pid, uint64_t startTime);
// The ids of the process's threads (/proc/<pid>/task).
std::vector<ThreadId> Threads(ProcessId pid);

}  // namespace handset::host
