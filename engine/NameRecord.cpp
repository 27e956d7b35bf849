// The text of a name record.
#include "NameRecord.h"

#include <cstring>

std::string_view NameRecord::Text() const {
  const void* zero = std::memchr(text, 0, kTextSize);
  size_t length = zero ? static_cast<const char*>(zero) - text : kTextSize;
  return std::string_view(text, length);
}
