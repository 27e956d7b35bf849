// Fuzzes the reading of an update set's signed list and the check of its file names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CUpdateSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  unsigned major = 0, minor = 0;
  std::vector<std::pair<std::string, handset::Sha256Digest>> files;
  std::string duplicate;
  if (ParseUpdateList(text, major, minor, files, duplicate)) {
    for (const auto& file : files) IsPlainFileName(file.first);
  }
  IsPlainFileName(text);
  return 0;
}
