// Reading the installed version and update time for the about box.
#include "AboutInfo.h"

#include "handset/Errors.h"
#include "handset/Registry.h"

namespace {

constexpr uint32_t kValueRoom = 64;  // bytes: 31 characters and the terminator

std::optional<std::u16string> ReadText(const handset::RegistryKey& key, const char16_t* name) {
  char16_t buffer[kValueRoom / sizeof(char16_t)] = {};
  uint32_t type = 0;
  uint32_t size = kValueRoom;
  if (key.QueryValue(name, &type, buffer, &size) != handset::kErrorSuccess) return std::nullopt;
  if (type != handset::kRegSz) return std::nullopt;
  size_t units = size / sizeof(char16_t);
  // A stored text need not carry its terminator; the buffer always ends with one.
  if (units >= std::size(buffer)) units = std::size(buffer) - 1;
  std::u16string text(buffer, units);
  if (size_t end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

}  // namespace

AboutInfo ReadAboutInfo() {
  AboutInfo info;
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) !=
      handset::kErrorSuccess) {
    return info;
  }
  info.version = ReadText(key, u"VerSion");
  if (info.version) info.updateTime = ReadText(key, u"UpdateTime");
  return info;
}
