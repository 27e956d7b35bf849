// Feeds arbitrary bytes to the TarvelDbInfo.dat loader, from memory, and composes names
// from what it loaded.
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Crc32.h"
#include "LittleEndian.h"
#include "Matcher.h"
#include "SignatureRecord.h"
#include "VirusNameTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  if (size >= 16 && (data[0] & 1)) {
    uint32_t crc = 0;
    ComputeCrc32(image.data(), image.size() - 16, crc);
    PutLe32(reinterpret_cast<uint8_t*>(image.data()) + image.size() - 16, crc);
  }
  VirusNameTable names;
  if (!names.Load(reinterpret_cast<const uint8_t*>(image.data()), image.size())) return 0;
  if (static_cast<int64_t>(names.Count()) > (names.DeclaredCount() < 0 ? 0 : names.DeclaredCount())) std::abort();
  // Every index pattern over the first records, and indices beyond the table.
  for (uint16_t a : std::initializer_list<uint16_t>{0, 1, 2, 0xFFFF}) {
    for (uint16_t b : std::initializer_list<uint16_t>{0, 1, 3}) {
      SignatureRecord s;
      s.nameIndex[0] = a;
      s.nameIndex[1] = b;
      s.nameIndex[2] = static_cast<uint16_t>(names.Count());
      std::u16string name;
      ComposeVirusName(names, s, name);
      if (name.size() > 2 + 3 * 32) std::abort();
    }
  }
  return 0;
}
