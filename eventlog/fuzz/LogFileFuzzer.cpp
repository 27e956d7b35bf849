// Fuzzes the event log reader: any bytes load without reading or writing past a field,
// and what was read writes back into a file that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LogImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<LogEntry> entries;
  ParseLogImage(data, size, entries);
  for (const LogEntry& e : entries) {
    if (e.date[kLogDateRoom - 1] != 0 || e.time[kLogTimeRoom - 1] != 0 ||
        e.event[kLogEventRoom - 1] != 0)
      __builtin_trap();
  }
  const std::vector<uint8_t> image = BuildLogImage(entries);
  std::vector<LogEntry> again;
  if (!ParseLogImage(image.data(), image.size(), again) || again.size() != entries.size())
    __builtin_trap();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (std::strcmp(entries[i].date, again[i].date) != 0 ||
        std::strcmp(entries[i].time, again[i].time) != 0 ||
        std::strcmp(entries[i].event, again[i].event) != 0)
      __builtin_trap();
  }
  if (!entries.empty() && LogImageSize(entries) != static_cast<int>(image.size())) __builtin_trap();
  return 0;
}
