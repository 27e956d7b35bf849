// Decoding and encoding of the 86-byte signature record.
#include "SignatureRecord.h"

#include <cstring>

#include "LittleEndian.h"

// Translates field by field between the 86 packed file bytes and the struct, whose padding
// therefore never reaches the file; Encode puts back the reserved bytes Decode kept.
SignatureRecord SignatureRecord::Decode(const uint8_t* bytes) {
  SignatureRecord r;
  for (int k = 0; k < kRegions; ++k) {
    const uint8_t* p = bytes + 20 * k;
    r.regions[k].offset = GetLe32(p);
    r.regions[k].crc = GetLe32(p + 4);
    std::memcpy(r.regions[k].reserved, p + 8, 12);
  }
  // Four regions of 20 bytes end at 80, so k = 2 reads bytes 84 and 85, the last.
  for (int k = 0; k < 3; ++k) r.nameIndex[k] = GetLe16(bytes + 80 + 2 * k);
  return r;
}

// Writes all 86 bytes without a bounds check.
void SignatureRecord::Encode(uint8_t* bytes) const {
  for (int k = 0; k < kRegions; ++k) {
    uint8_t* p = bytes + 20 * k;
    PutLe32(p, regions[k].offset);
    PutLe32(p + 4, regions[k].crc);
    std::memcpy(p + 8, regions[k].reserved, 12);
  }
  for (int k = 0; k < 3; ++k) PutLe16(bytes + 80 + 2 * k, nameIndex[k]);
}
