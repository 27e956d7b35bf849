// Fuzzes the reading of a program file's icon record: any bytes give an icon or none, and
// an icon found has a name of 1 to 128 units without a zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ProgramIconFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto icon = handset::shell::FindProgramIcon({data, size});
  if (icon && (icon->file.empty() || icon->file.size() > 128 || icon->file.find(u'\0') != std::u16string::npos))
    std::abort();
  return 0;
}
