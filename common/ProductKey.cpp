// Reading a setting's DWORD value.
#include "ProductKey.h"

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
