// The CRC-32 routine against known values of the IEEE 802.3 polynomial.
#include <gtest/gtest.h>

#include <string>

#include "Crc32.h"

namespace {

TEST(Crc32Test, KnownValues) {
  struct Case {
    std::string data;
    uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {std::string(16, '\0'), 0xECBB4B55u},
      {std::string(4, '\xff'), 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    uint32_t crc = 0x12345678u;  // the routine overwrites, never accumulates
    ComputeCrc32(c.data.data(), c.data.size(), crc);
    EXPECT_EQ(crc, c.crc) << "\"" << c.data << "\"";
  }
}

}  // namespace
