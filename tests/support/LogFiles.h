// The suite's event log read back by tests: the event texts of a log file.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "LogImage.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace handset::testing {

// The event texts of the log file `log`, oldest first; none when it cannot be read.
inline std::vector<std::u16string> LoggedEvents(const std::filesystem::path& log) {
  const std::vector<uint8_t> bytes = Bytes(ReadWhole(log));
  std::vector<LogEntry> entries;
  ParseLogImage(bytes.data(), bytes.size(), entries);
  std::vector<std::u16string> events;
  for (const LogEntry& e : entries) events.push_back(AnsiToWide(e.event));
  return events;
}

}  // namespace handset::testing
