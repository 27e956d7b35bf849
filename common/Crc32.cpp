// Table-driven CRC-32 with the reflected polynomial 0xEDB88320.
#include "Crc32.h"

#include <array>

namespace {

// kTables[0] is the byte-wise table (index = (register XOR byte) AND 0xFF, register =
// table[index] XOR (register >> 8)); kTables[k] advances a byte through k further zero
// bytes, so eight bytes can be folded in at once with the same result as eight steps.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
    t[0][i] = r;
  }
  for (int k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
  }
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

void ComputeCrc32(const void* data, size_t length, uint32_t& crc) { crc = ContinueCrc32(0, data, length); }

uint32_t ContinueCrc32(uint32_t crc, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t r = ~crc;
  for (; length >= 8; length -= 8, p += 8) {
    uint32_t low = r ^ (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    r = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
  }
  for (; length > 0; --length, ++p) r = kTables[0][(r ^ *p) & 0xFF] ^ (r >> 8);
  return ~r;
}
