// The rules for the names of an update set's files.
#include "SetFileNames.h"

#include <string>

#include "handset/Text.h"

namespace {
constexpr size_t kMaxNameBytes = 63;  // a configuration record's name field holds 63 and a zero
}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  if (name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool IsReservedSetName(std::string_view name) {
  std::u16string wide = handset::AnsiToWide(name);
  for (const char16_t* reserved : {kUpdateFolderName, kReplacedFolderName, kConfName, kUpdateListName})
    if (handset::EqualsNoCase(wide, reserved)) return true;
  return false;
}
