// Fuzzes the reading of shortcut files: any text gives a shortcut or none, and a shortcut
// read names an absolute program path without control characters or quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "StartMenu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto s = handset::shell::ParseShortcut(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!s) return 0;
  if (s->target.empty() || s->target[0] != u'\\' || s->target.find(u'"') != std::u16string::npos) std::abort();
  for (char16_t c : s->target + s->arguments)
    if (c < 0x20 || c == 0x7F) std::abort();
  return 0;
}
