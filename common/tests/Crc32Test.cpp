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

namespace {

// The folded loop must give exactly the byte-wise result for every length and alignment.
TEST(Crc32Test, AgreesWithTheBytewiseDefinition) {
  uint8_t data[300];
  for (int i = 0; i < 300; ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  for (size_t start = 0; start < 9; ++start) {
    for (size_t length = 0; start + length <= 300; length += 7) {
      uint32_t r = 0xFFFFFFFFu;
      for (size_t i = 0; i < length; ++i) {
        r ^= data[start + i];
        for (int bit = 0; bit < 8; ++bit) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      }
      uint32_t crc = 0;
      ComputeCrc32(data + start, length, crc);
      EXPECT_EQ(crc, ~r) << start << "+" << length;
    }
  }
}

}  // namespace

namespace {

// Summed in pieces, at every split, a text gives the CRC of the whole.
TEST(Crc32Test, PiecesGiveTheCrcOfTheWhole) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  for (size_t split = 0; split <= text.size(); ++split) {
    uint32_t crc = ContinueCrc32(0, text.data(), split);
    EXPECT_EQ(ContinueCrc32(crc, text.data() + split, text.size() - split), 0x414FA339u) << split;
  }
}

}  // namespace
