// Class identifiers as text, and objects of classes registered as in-process servers.
#include <cstdio>

#include "handset/Component.h"
#include "handset/Library.h"
#include "handset/Registry.h"

namespace handset::com {

namespace {

// Converts class identifiers to and from their text in braces, and uses that text to find and
// create registered objects. CreateRegisteredInstance builds a registry path with GuidText, loads
// the library named there, asks its exported function for a class factory and lets the factory
// make the object. The caller gets the library together with the object.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// `digits` hexadecimal digits at text[at]; false on anything else.
bool Hex(std::u16string_view text, size_t at, size_t digits, uint64_t& out) {
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    // There is no bounds check here: ParseGuid has made sure of 38 characters before it asks for
    // digits.
    int d = HexDigit(text[at + i]);
    if (d < 0) return false;
    out = (out << 4) | static_cast<uint64_t>(d);
  }
  return true;
}

}  // namespace

bool ParseGuid(std::u16string_view text, Guid& out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' || text[14] != u'-' ||
      text[19] != u'-' || text[24] != u'-')
    return false;
  uint64_t v = 0;
  Guid g{};
  if (!Hex(text, 1, 8, v)) return false;
  g.data1 = static_cast<uint32_t>(v);
  if (!Hex(text, 10, 4, v)) return false;
  g.data2 = static_cast<uint16_t>(v);
  if (!Hex(text, 15, 4, v)) return false;
  g.data3 = static_cast<uint16_t>(v);
  // Where each byte's two digits start; the step from 22 to 25 passes over the dash at 24.
  const size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!Hex(text, kBytes[i], 2, v)) return false;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  out = g;
  return true;
}

std::u16string GuidText(const Guid& id) {
  char buffer[40];
  // Always 38 characters, which with the terminator fit the 40 bytes.
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1, id.data2,
                id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6],
                id.data4[7]);
  std::u16string text;
  for (const char* p = buffer; *p != '\0'; ++p) text += static_cast<char16_t>(*p);
  return text;
}

HResult CreateRegisteredInstance(const Guid& clsid, const Guid& iid, void** out, std::unique_ptr<Library>& library) {
  if (out == nullptr) return kEPointer;
  *out = nullptr;
  RegistryKey server;
  if (RegistryKey::Open(RegistryRoot::kClassesRoot, u"CLSID\\" + GuidText(clsid) + u"\\InprocServer32", server) != 0)
    return kRegdbEClassNotReg;
  std::u16string file;
  if (server.GetString(u"", file) != 0 || file.empty()) return kRegdbEClassNotReg;
  std::unique_ptr<Library> loaded = Library::Load(file);
  if (!loaded) return kRegdbEClassNotReg;
  auto getClassObject = loaded->Export<DllGetClassObjectFunction>("DllGetClassObject");
  if (getClassObject == nullptr) return kEFail;
  IClassFactory* factory = nullptr;
  HResult hr = getClassObject(clsid, kIidClassFactory, reinterpret_cast<void**>(&factory));
  if (Failed(hr)) return hr;
  if (factory == nullptr) return kEFail;
  hr = factory->CreateInstance(nullptr, iid, out);
  // Released while the library is still loaded, since the factory's code lives in it.
  factory->Release();
  if (Failed(hr)) {
    *out = nullptr;
    return hr;
  }
  // Handed over only on success; on the earlier returns loaded closes the library itself. The
  // caller must keep it as long as the object is in use.
  library = std::move(loaded);
  return hr;
}

}  // namespace handset::com
