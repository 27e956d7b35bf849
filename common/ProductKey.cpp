// Reading a setting's DWORD value, and the product folder.
#include "ProductKey.h"

#include <algorithm>

#include "handset/Errors.h"
#include "handset/Registry.h"

std::optional<uint32_t> ReadSetting(std::u16string_view key, std::u16string_view name) {
  handset::RegistryKey opened;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, key, opened) != handset::kErrorSuccess)
    return std::nullopt;
  return ReadSetting(opened, name);
}

std::optional<uint32_t> ReadSetting(const handset::RegistryKey& key, std::u16string_view name) {
  uint32_t value = 0;
  // The value's type and size are checked by the read: a 4-byte REG_DWORD or nothing.
  if (!key.IsOpen() || key.GetDword(name, value) != handset::kErrorSuccess) return std::nullopt;
  return value;
}

bool ProductFolder(std::u16string& folder) {
  folder.clear();
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess)
    return false;
  // The value is read into 255 bytes: a longer one, or one of another type, is not read.
  char16_t value[128] = {};
  uint32_t type = 0;
  uint32_t size = 255;
  if (key.QueryValue(u"InstallDir", &type, value, &size) != handset::kErrorSuccess || type != handset::kRegSz)
    return false;
  const size_t units = std::min<size_t>(size / 2, 127);
  folder.assign(value, std::find(value, value + units, u'\0'));
  folder += u"\\Sentrix\\";
  return true;
}
