// Walking the entries of an event log file image.
#include "LogReader.h"

#include <cstring>

#include "LogEntry.h"

// Turns the raw bytes of an image into entries one at a time, handing out views into the caller's
// buffer instead of copies. The constructor takes the count from the first four bytes; each Next
// call then reads three length-prefixed texts through Field, which trims them with KeptLogLength.
// A cut text, a broken count or leftover bytes clear m_exact, and nothing sets it again.
size_t KeptLogLength(const char* text, size_t length, size_t room, bool& cut) {
  cut = false;
  if (text == nullptr) return 0;
  const void* zero = std::memchr(text, 0, length);
  if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - text);
  if (room == 0) {
    cut = length > 0;
    return 0;
  }
  const size_t limit = room - 1;
  if (length <= limit) return length;
  cut = true;
  // A byte from 0x81 up leads a double-byte character of code page 936.
  size_t kept = 0;
  while (kept < limit) {
    const size_t step = static_cast<uint8_t>(text[kept]) >= 0x81 ? 2 : 1;
    // With limit 31, fifteen two-byte characters reach 30 and a sixteenth would end at 32, so 30
    // bytes are kept.
    if (kept + step > limit) break;
    kept += step;
  }
  return kept;
}

LogReader::LogReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
  if (size == 0) return;
  if (size < 4) {
    m_exact = false;
    return;
  }
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                             (static_cast<uint32_t>(data[2]) << 16) |
                                             (static_cast<uint32_t>(data[3]) << 24));
  if (count < 0) {
    m_exact = false;
    return;
  }
  m_left = count;
}

bool LogReader::Field(std::string_view& text, size_t room) {
  // m_position never passes m_size while entries are left, so this unsigned subtraction cannot
  // wrap.
  if (m_size - m_position < 2) return false;
  const size_t length = static_cast<size_t>(m_data[m_position] | (m_data[m_position + 1] << 8));
  m_position += 2;
  if (m_size - m_position < length) return false;
  const char* start = reinterpret_cast<const char*>(m_data + m_position);
  bool cut = false;
  text = std::string_view(start, KeptLogLength(start, length, room, cut));
  if (cut) m_exact = false;
  m_position += length;
  return true;
}

bool LogReader::Next(LogFields& fields) {
  if (m_left <= 0) {
    // Bytes after the last counted entry are ignored, but the image is then not exact.
    if (m_size > 0 && m_position != m_size) m_exact = false;
    return false;
  }
  if (!Field(fields.date, kLogDateRoom) || !Field(fields.time, kLogTimeRoom) ||
      !Field(fields.event, kLogEventRoom)) {
    // With the count at zero, later calls end at the check above instead of reading on from the
    // cut.
    m_left = 0;
    m_exact = false;
    m_position = m_size;
    return false;
  }
  --m_left;
  return true;
}
