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
#include "LogReader.h"

// What survives damage when an image is read:
// - a negative count gives no entries;
// - a file shorter than its count keeps every complete entry before the cut and drops the
//   entry that the cut runs through;
// - a stored length beyond its field's room keeps the first bytes that fit (never half a
//   double-byte character) and skips the rest, so the entries after it stay in step;
// - a zero byte inside a stored text ends that text;
// - bytes after the last counted entry are ignored.
//
// The entries of a log, kept compactly in the file's own form: one buffer that holds the
// bytes of the file for them, and where each entry begins (4 bytes per entry beside its
// texts), so memory stays close to the size of the file however many entries it has.
// Growing it may throw std::bad_alloc; the callers turn that into their failure result.
class LogImage {
 public:
  LogImage();
  // Replaces the entries with those of a whole file image; true when the image is
  // exactly what this library writes (none of the damage above except an early zero).
  bool Parse(const uint8_t* data, size_t size);
  // The same for an image read into memory: an exact image is kept as it is, without a
  // copy; any other is parsed as above.
  bool Parse(std::vector<uint8_t>&& image);
  size_t Count() const { return m_starts.size(); }
  // Entry `index` (below Count()), its texts zero-filled to their rooms.
  void Read(size_t index, LogEntry& entry) const;
  // Appends an entry, each text cut as SetLogField cuts it.
  void Append(const LogFields& fields);
  void Append(const LogEntry& entry);
  void Clear();
  // The bytes of the file for these entries; none gives the 4-byte count 0.
  const uint8_t* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }
  // What the entries occupy on disk: 0 for none, else Size().
  int DiskSize() const { return m_starts.empty() ? 0 : static_cast<int>(m_bytes.size()); }

 private:
  std::vector<uint8_t> m_bytes;
  std::vector<uint32_t> m_starts;
};

// The entries of a whole file image in a list; returns what LogImage::Parse returns.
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
