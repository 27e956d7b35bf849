// Reading, checking and writing the update server's address.
#include "ServerSetting.h"

#include "DownloadWorker.h"
#include "SetAddress.h"
#include "handset/Errors.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

std::u16string_view WithoutFinalSlash(std::u16string_view address) {
  while (!address.empty() && address.back() == u'/') address.remove_suffix(1);
  return address;
}

}  // namespace

std::u16string StoredServer() {
  handset::RegistryKey key;
  std::u16string address;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kUpgradeSettingsKey, key) != handset::kErrorSuccess ||
      key.GetString(kServerValue, address) != handset::kErrorSuccess) {
    return {};
  }
  return std::u16string(WithoutFinalSlash(address));
}

bool StoreServer(std::u16string_view address) {
  address = WithoutFinalSlash(address);
  handset::RegistryKey key;
  if (handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kUpgradeSettingsKey, key) !=
      handset::kErrorSuccess) {
    return false;
  }
  if (address.empty()) {
    uint32_t result = key.DeleteValue(kServerValue);
    return result == handset::kErrorSuccess || result == handset::kErrorFileNotFound;
  }
  return key.SetString(kServerValue, address) == handset::kErrorSuccess;
}

bool IsUsableServer(std::u16string_view address) {
  address = WithoutFinalSlash(address);
  if (address.empty() || address.size() > kMaxServerUnits) return false;
  for (char16_t c : address) {
    if (c <= u' ' || c > u'~') return false;
  }
  handset::UrlComponents parts;
  if (!SplitSetAddress(SetFileAddress(handset::WideToAnsi(address), "kvcon.inf"), parts)) return false;
  return (handset::EqualsNoCase(parts.scheme, u"http") || handset::EqualsNoCase(parts.scheme, u"https")) &&
         !parts.host.empty();
}

std::string UpdateBase(std::string_view configured) {
  std::u16string stored = StoredServer();
  if (stored.empty()) return std::string(configured);
  return handset::WideToAnsi(stored);
}
