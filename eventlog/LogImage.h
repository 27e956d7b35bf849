// The event log file "KVS.Log": reading it into entries and writing entries into it.
//
// All integers are little-endian; there is no header, trailer or checksum:
//   OFFSET  SIZE  DESCRIPTION
//   0       4     entry count N, signed 32-bit
//   4       ...   N entries, oldest first, each:
//                   2   date length D (unsigned 16-bit)    D  date bytes, no terminator
//                   2   time length T (unsigned 16-bit)    T  time bytes, no terminator
//                   2   event length E (unsigned 16-bit)   E  event bytes, no terminator
// The lengths are the texts' lengths up to their first zero byte, so a file written here
// never holds more than 31, 31 and 511. A zero-byte file is a log with no entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LogEntry.h"

// Reads a whole log file image. What survives damage:
// - a negative count gives no entries;
// - a file shorter than its count keeps every complete entry before the cut and drops the
//   entry that the cut runs through;
// - a stored length beyond its field's room keeps the first bytes that fit (never half a
//   double-byte character) and skips the rest, so the entries after it stay in step;
// - a zero byte inside a stored text ends that text;
// - bytes after the last counted entry are ignored.
// Returns true when the image is exactly what this library writes (none of the above
// except an early zero byte); the entries read are in `entries` either way.
bool ParseLogImage(const uint8_t* data, size_t size, std::vector<LogEntry>& entries);

// The bytes of the file for these entries; an empty list gives the 4-byte count 0.
std::vector<uint8_t> BuildLogImage(const std::vector<LogEntry>& entries);

// What the entries occupy on disk: 0 for none, else 4 plus 6 and the three text lengths
// for each entry.
int LogImageSize(const std::vector<LogEntry>& entries);

// Copies text (at most `length` bytes, up to its first zero byte) into a field of `room`
// bytes: cut to room - 1 bytes without splitting a double-byte character, zero-filled.
// True when nothing had to be cut.
bool SetLogField(char* field, size_t room, const char* text, size_t length);
