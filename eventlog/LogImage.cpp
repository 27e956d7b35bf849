// The event log file "KVS.Log": its entries kept in the file's own form.
#include "LogImage.h"

#include <cstring>
#include <new>

namespace {

// Keeps a log as one buffer in the form of its file, a 4-byte count followed by the entries,
// beside a table of the offset where each entry starts. Parsing walks the image with a LogReader,
// then either takes the buffer over unchanged or rebuilds it through Append, which keeps count and
// offsets in step. Reading copies the three texts of an entry into a zeroed record, and the free
// functions convert between lists of such records and an image.
size_t TextLength(const char* field, size_t room) {
  const void* zero = std::memchr(field, 0, room);
  return zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : room;
}

// The views point into `e`, which must outlive them.
LogFields FieldsOf(const LogEntry& e) {
  return {{e.date, TextLength(e.date, kLogDateRoom)},
          {e.time, TextLength(e.time, kLogTimeRoom)},
          {e.event, TextLength(e.event, kLogEventRoom)}};
}

// Lowest byte first: 258 is stored as 2, 1, 0, 0.
void PutCount(uint8_t* p, uint32_t count) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(count >> (8 * i));
}

}  // namespace

bool SetLogField(char* field, size_t room, const char* text, size_t length) {
  // Zeroing the whole field leaves nothing of an older, longer text behind the new one.
  std::memset(field, 0, room);
  bool cut = false;
  const size_t kept = KeptLogLength(text, length, room, cut);
  if (kept > 0) std::memcpy(field, text, kept);
  return !cut;
}

LogImage::LogImage() : m_bytes(4, 0) {}

void LogImage::Clear() {
  m_bytes.assign(4, 0);
  m_bytes.shrink_to_fit();
  m_starts.clear();
  m_starts.shrink_to_fit();
}

bool LogImage::Parse(const uint8_t* data, size_t size) {
  // Clear replaces the buffer, so `data` must not point into this image.
  Clear();
  // The kept entries never take more bytes than the image, and a first walk counts them,
  // so both buffers are allocated once at their final size.
  LogFields fields;
  size_t count = 0;
  for (LogReader counter(data, size); counter.Next(fields);) ++count;
  m_bytes.reserve(size > 4 ? size : 4);
  m_starts.reserve(count);
  LogReader reader(data, size);
  while (reader.Next(fields)) Append(fields);
  return reader.Exact();
}

bool LogImage::Parse(std::vector<uint8_t>&& image) {
  Clear();
  LogFields fields;
  size_t count = 0;
  LogReader counter(image.data(), image.size());
  while (counter.Next(fields)) ++count;
  // An exact image holds its entries as this table would write them; the empty image
  // (a zero-byte file) is kept as the 4-byte count 0 like a parsed one.
  if (!counter.Exact() || image.size() < 4 ||
      image.size() > UINT32_MAX - 6 - kLogDateRoom - kLogTimeRoom - kLogEventRoom) {
    // Nothing has been moved out of `image` yet, so the copying overload can still read it.
    return Parse(image.data(), image.size());
  }
  m_starts.reserve(count);
  LogReader reader(image.data(), image.size());
  for (size_t at = 4; reader.Next(fields);) {
    m_starts.push_back(static_cast<uint32_t>(at));
    // The 6 is three 2-byte lengths. With texts of 8, 5 and 3 bytes an entry takes 22, so the one
    // after offset 4 starts at 26.
    at += 6 + fields.date.size() + fields.time.size() + fields.event.size();
  }
  // Moved only after the walk, since the reader works on `image`.
  m_bytes = std::move(image);
  return true;
}

void LogImage::Append(const LogFields& fields) {
  // Offsets are 32-bit; a log that large cannot be written back whole anyway.
  if (m_bytes.size() > UINT32_MAX - 6 - kLogDateRoom - kLogTimeRoom - kLogEventRoom) throw std::bad_alloc();
  bool cut = false;
  // Taken before any byte is added, while the buffer's size is still the new entry's offset.
  m_starts.push_back(static_cast<uint32_t>(m_bytes.size()));
  for (auto [text, room] : {std::pair<std::string_view, size_t>{fields.date, kLogDateRoom},
                            {fields.time, kLogTimeRoom},
                            {fields.event, kLogEventRoom}}) {
    const size_t length = KeptLogLength(text.data(), text.size(), room, cut);
    m_bytes.push_back(static_cast<uint8_t>(length & 0xFF));
    m_bytes.push_back(static_cast<uint8_t>(length >> 8));
    m_bytes.insert(m_bytes.end(), text.data(), text.data() + length);
  }
  // Updated on each append, so the buffer is a complete file image between calls.
  PutCount(m_bytes.data(), static_cast<uint32_t>(m_starts.size()));
}

void LogImage::Append(const LogEntry& entry) { Append(FieldsOf(entry)); }

void LogImage::Read(size_t index, LogEntry& entry) const {
  std::memset(&entry, 0, sizeof entry);
  // The index is not checked here; callers keep it below Count().
  size_t pos = m_starts[index];
  for (char* field : {entry.date, entry.time, entry.event}) {
    const size_t length = static_cast<size_t>(m_bytes[pos] | (m_bytes[pos + 1] << 8));
    std::memcpy(field, m_bytes.data() + pos + 2, length);
    pos += 2 + length;
  }
}

bool ParseLogImage(const uint8_t* data, size_t size, std::vector<LogEntry>& entries) {
  entries.clear();
  LogImage image;
  const bool exact = image.Parse(data, size);
  entries.resize(image.Count());
  for (size_t i = 0; i < entries.size(); ++i) image.Read(i, entries[i]);
  return exact;
}

std::vector<uint8_t> BuildLogImage(const std::vector<LogEntry>& entries) {
  LogImage image;
  for (const LogEntry& e : entries) image.Append(e);
  return std::vector<uint8_t>(image.Data(), image.Data() + image.Size());
}

int LogImageSize(const std::vector<LogEntry>& entries) {
  // An empty list gives 0, although BuildLogImage still yields the 4-byte count for it.
  if (entries.empty()) return 0;
  size_t size = 4;
  bool cut = false;
  for (const LogEntry& e : entries) {
    const LogFields f = FieldsOf(e);
    size += 6 + KeptLogLength(f.date.data(), f.date.size(), kLogDateRoom, cut) +
            KeptLogLength(f.time.data(), f.time.size(), kLogTimeRoom, cut) +
            KeptLogLength(f.event.data(), f.event.size(), kLogEventRoom, cut);
  }
  return static_cast<int>(size);
}
