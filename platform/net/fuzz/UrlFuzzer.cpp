// Fuzzes the splitting of an address into its parts, with the capacities the upgrade uses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "handset/Net.h"
#include "handset/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string url = handset::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  handset::UrlComponents parts;
  parts.schemeCap = parts.hostCap = parts.extraCap = 64;
  parts.userCap = parts.passwordCap = 32;
  parts.pathCap = 255;
  if (handset::InternetCrackUrl(url, parts) && (parts.host.empty() || parts.host.size() > 64)) __builtin_trap();
  return 0;
}
