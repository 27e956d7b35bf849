// Walks a "KVS.Log" file image entry by entry, without keeping the entries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// The three texts of one entry as they are kept: each cut at its first zero byte and to
// its field's room less one (never half a double-byte character), as SetLogField cuts.
struct LogFields {
  std::string_view date;
  std::string_view time;
  std::string_view event;
};

// The file layout and what survives damage are described in LogImage.h. The image must
// stay alive and unchanged while the reader is used.
class LogReader {
 public:
  LogReader(const uint8_t* data, size_t size);
  // The next entry; false after the last entry the count declares, or at the cut that
  // ends a damaged image.
  bool Next(LogFields& fields);
  // Once Next has returned false: whether the image is exactly what this library writes
  // (a zero byte inside a text still counts as exact).
  bool Exact() const { return m_exact; }

 private:
  bool Field(std::string_view& text, size_t room);

  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 4;
  int64_t m_left = 0;  // entries still declared
  bool m_exact = true;
};

// The kept length of `length` bytes of `text` in a field of `room` bytes, as above; sets
// `cut` when bytes had to be dropped to fit.
size_t KeptLogLength(const char* text, size_t length, size_t room, bool& cut);
