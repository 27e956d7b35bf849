// Fuzzes the JSON parser of the shell's messages: whatever parses writes out and parses
// back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ScreenText.h"
#include "handset/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = handset::JsonValue::Parse(text);
  if (!value) return 0;
  auto again = handset::JsonValue::Parse(value->Serialize());
  if (!again || !(*again == *value)) std::abort();
  // A program's publication of any shape renders without harm.
  handset::shell::ScreenText(*value);
  handset::shell::ScreenText(*value, true);
  return 0;
}
