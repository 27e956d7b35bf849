// Fuzzes the reading of an update set's signed list and the check of its file names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CUpdateSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  unsigned major = 0, minor = 0;
  std::vector<ListedFile> files;
  std::string duplicate;
  if (ParseUpdateList(text, major, minor, files, duplicate)) {
    for (const ListedFile& file : files) IsPlainFileName(file.name);
  }
  IsPlainFileName(text);
  return 0;
}
