// The service library's state and its shared helpers.
#include "ServiceModule.h"

#include "handset/Errors.h"
#include "handset/Registry.h"

// Gives the other parts short ways to the state behind Module() and to the product key in the
// registry. The text helpers pass the language table to Lookup even when it is null, as it is
// after a failed load, together with a fallback text.
void Trace(const char* text) { Module().trace.Write(text); }

std::u16string ServiceText(KivSvcText text) {
  return Lookup(Module().language.get(), kServiceSection, text.Key(), text.Default());
}

std::u16string ServiceTextOr(KivSvcText text, const std::u16string& otherwise) {
  return Lookup(Module().language.get(), kServiceSection, text.Key(), otherwise.c_str());
}

std::u16string TitleText() { return Module().title; }

bool OptionOn(const char16_t* name) { return ReadSetting(kProductKey, name) == 1u; }

// False also when the key opens but the value cannot be written.
bool WriteOption(const char16_t* name, uint32_t value) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess)
    return false;
  return key.SetDword(name, value) == handset::kErrorSuccess;
}
