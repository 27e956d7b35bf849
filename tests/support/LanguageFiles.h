// Language files for tests: UTF-16LE text, as the programs read "muilng.dat".
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace handset::testing {

// Writes `text` ("[section]\r\nkey=value\r\n...") as UTF-16LE without a byte-order mark.
inline void WriteLanguageFile(const std::filesystem::path& file, const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  WriteBytes(file, bytes);
}

}  // namespace handset::testing
