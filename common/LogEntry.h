// One entry of the event log, as the log library hands it out and keeps it in memory.
#pragma once
#include <cstddef>

// Rooms of the fields; each text is zero-terminated within its room, so a date or time
// holds at most 31 bytes and an event text at most 511.
constexpr size_t kLogDateRoom = 32;
constexpr size_t kLogTimeRoom = 32;
constexpr size_t kLogEventRoom = 512;

// Multibyte texts in the handset's ANSI code page (576 bytes):
//   OFFSET  SIZE  DESCRIPTION
//   0       32    date text, "year-month-day" without leading zeros ("2006-12-5")
//   32      32    time text, "hour:minute:second" without leading zeros ("9:5:0")
//   64      512   event text
struct LogEntry {
  char date[kLogDateRoom];
  char time[kLogTimeRoom];
  char event[kLogEventRoom];
};
static_assert(sizeof(LogEntry) == 576, "LogEntry is the library's 576-byte record");
