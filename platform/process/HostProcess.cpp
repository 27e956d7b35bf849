// Reading a host process's state and threads from /proc.
#include "HostProcess.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace handset::host {

// Answers questions about a process by reading /proc anew on each call. StartTime yields nothing
// for a process that is gone or already dead, and IsRunning compares its result with a remembered
// start time, so a reused pid does not pass for the earlier process. Threads lists the numeric
// entries of the task folder.
std::optional<uint64_t> StartTime(ProcessId pid) {
  if (pid == 0) return std::nullopt;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return std::nullopt;
  // The command name may hold spaces and parentheses; the fields follow its last ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  fields >> state;
  // A zombie keeps its stat entry until it is reaped, but counts as ended here.
  if (state == "Z" || state == "X" || state == "x") return std::nullopt;
  std::string field;
  // The state was field 3, so this leaves field 22, the start time, in the string.
  for (int i = 4; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  char* end = nullptr;
  uint64_t start = std::strtoull(field.c_str(), &end, 10);
  if (end == field.c_str() || *end != '\0') return std::nullopt;
  return start;
}

bool IsRunning(ProcessId pid, uint64_t startTime) {
  std::optional<uint64_t> now = StartTime(pid);
  return now && *now == startTime;
}

std::vector<ThreadId> Threads(ProcessId pid) {
  std::vector<ThreadId> tids;
  std::string folder = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return tids;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    unsigned long tid = std::strtoul(e->d_name, &end, 10);
    // Skips "." and "..", which are not numbers.
    if (end != e->d_name && *end == '\0' && tid != 0) tids.push_back(static_cast<ThreadId>(tid));
  }
  closedir(dir);
  return tids;
}

}  // namespace handset::host
