// One name part of TarvelDbInfo.dat.
#pragma once
#include <cstdint>
#include <string_view>

// Name record, 36 bytes in the file:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       32    name text in the handset's ANSI code page, zero-padded; it ends at the
//                 first zero byte or after 32 bytes
//   32      4     not interpreted (a writer fills zeros)
struct NameRecord {
  static constexpr unsigned kFileSize = 36;
  static constexpr unsigned kTextSize = 32;
  char text[kTextSize] = {};
  uint8_t reserved[4] = {};

  // The text up to its first zero byte, all 32 bytes when there is none.
  std::string_view Text() const { return TextAt(text); }
  // The same of the 32 text bytes at `bytes`, a record where a file's image holds it.
  static std::string_view TextAt(const char* bytes);
};
