// The service library's state and its shared helpers.
#include "ServiceModule.h"

#include <algorithm>

#include "handset/Errors.h"
#include "handset/Registry.h"

void Trace(const char* text) { Module().trace.Write(text); }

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

std::u16string ServiceText(KivSvcText text) {
  return Lookup(Module().language.get(), kServiceSection, text.Key(), text.Default());
}

std::u16string TitleText() { return Module().title; }

bool OptionOn(const char16_t* name) { return ReadSetting(kProductKey, name) == 1u; }

bool WriteOption(const char16_t* name, uint32_t value) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess)
    return false;
  return key.SetDword(name, value) == handset::kErrorSuccess;
}
