// The text of a name record.
#include "NameRecord.h"

#include <cstring>

std::string_view NameRecord::TextAt(const char* bytes) {
  const void* zero = std::memchr(bytes, 0, kTextSize);
  size_t length = zero ? static_cast<const char*>(zero) - bytes : kTextSize;
  return std::string_view(bytes, length);
}
