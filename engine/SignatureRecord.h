// One signature of TarvelDb.dat: four samples of the scanned file and three name indices.
#pragma once
#include <cstdint>

// Sample region, 20 bytes in the file (all integers little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     sample offset: byte position in the scanned file, from its first byte
//   4       4     expected CRC-32 of the sample taken at that offset
//   8       12    not interpreted (a writer fills zeros)
struct SampleRegion {
  uint32_t offset = 0;
  uint32_t crc = 0;
  uint8_t reserved[12] = {};
};

// Signature record, 86 bytes in the file:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       20    sample region 1
//   20      20    sample region 2
//   40      20    sample region 3
//   60      20    sample region 4
//   80      2     name index of part 1 (unsigned 16-bit, a position in TarvelDbInfo.dat)
//   82      2     name index of part 2
//   84      2     name index of part 3
struct SignatureRecord {
  static constexpr unsigned kFileSize = 86;
  static constexpr int kRegions = 4;
  SampleRegion regions[kRegions];
  uint16_t nameIndex[3] = {};

  // Decodes the 86 bytes at `bytes`.
  static SignatureRecord Decode(const uint8_t* bytes);
  // Encodes into 86 bytes at `bytes`.
  void Encode(uint8_t* bytes) const;
};
