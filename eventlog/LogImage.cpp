// The event log file "KVS.Log": reading it into entries and writing entries into it.
#include "LogImage.h"

#include <cstring>

namespace {

size_t TextLength(const char* field, size_t room) {
  const void* zero = std::memchr(field, 0, room);
  return zero ? static_cast<const char*>(zero) - field : room;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put16(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

bool SetLogField(char* field, size_t room, const char* text, size_t length) {
  std::memset(field, 0, room);
  if (room == 0) return length == 0;
  const void* zero = text != nullptr ? std::memchr(text, 0, length) : nullptr;
  if (text == nullptr) length = 0;
  else if (zero != nullptr) length = static_cast<const char*>(zero) - text;
  const size_t limit = room - 1;
  if (length <= limit) {
    if (length > 0) std::memcpy(field, text, length);
    return true;
  }
  // A byte from 0x81 up leads a double-byte character of code page 936.
  size_t kept = 0;
  while (kept < limit) {
    const size_t step = static_cast<uint8_t>(text[kept]) >= 0x81 ? 2 : 1;
    if (kept + step > limit) break;
    kept += step;
  }
  std::memcpy(field, text, kept);
  return false;
}

bool ParseLogImage(const uint8_t* data, size_t size, std::vector<LogEntry>& entries) {
  entries.clear();
  if (size == 0) return true;
  if (size < 4) return false;
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (data[1] << 8) |
                                             (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24));
  if (count < 0) return false;
  bool exact = true;
  size_t pos = 4;
  for (int32_t i = 0; i < count; ++i) {
    LogEntry entry;
    struct Field {
      char* text;
      size_t room;
    } fields[] = {{entry.date, kLogDateRoom}, {entry.time, kLogTimeRoom},
                  {entry.event, kLogEventRoom}};
    for (const Field& f : fields) {
      if (size - pos < 2) return false;
      const size_t length = Get16(data + pos);
      pos += 2;
      if (size - pos < length) return false;
      if (!SetLogField(f.text, f.room, reinterpret_cast<const char*>(data + pos), length))
        exact = false;
      pos += length;
    }
    entries.push_back(entry);
  }
  return exact && pos == size;
}

std::vector<uint8_t> BuildLogImage(const std::vector<LogEntry>& entries) {
  std::vector<uint8_t> out;
  const uint32_t count = static_cast<uint32_t>(entries.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
  for (const LogEntry& e : entries) {
    for (auto [text, room] : {std::pair<const char*, size_t>{e.date, kLogDateRoom},
                              {e.time, kLogTimeRoom}, {e.event, kLogEventRoom}}) {
      const size_t length = TextLength(text, room);
      Put16(out, length);
      out.insert(out.end(), text, text + length);
    }
  }
  return out;
}

int LogImageSize(const std::vector<LogEntry>& entries) {
  if (entries.empty()) return 0;
  size_t size = 4;
  for (const LogEntry& e : entries)
    size += 6 + TextLength(e.date, kLogDateRoom) + TextLength(e.time, kLogTimeRoom) +
            TextLength(e.event, kLogEventRoom);
  return static_cast<int>(size);
}
