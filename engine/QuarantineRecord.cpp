// Encoding and decoding of a quarantine record, and the mask of the stored bytes.
#include "QuarantineRecord.h"

#include <cstring>

#include "Crc32.h"
#include "LittleEndian.h"

namespace {

// Converts a quarantine record to and from a fixed-size little-endian block, and masks stored
// bytes. Encode writes header fields, then two zero-padded UTF-16 texts, then a CRC-32 over
// everything before it; Decode reads the same offsets back and checks them.
constexpr uint8_t kMagic[4] = {'K', 'V', 'Q', 'R'};
constexpr uint16_t kVersion = 1;
constexpr size_t kCrcAt = kQuarantineRecordSize - 4;
constexpr size_t kPathAt = 36;
constexpr size_t kNameAt = 556;

void PutText(uint8_t* at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) PutLe16(at + 2 * i, static_cast<uint16_t>(text[i]));
}

// At most `room` - 1 characters of the field, to the first zero or `length`.
std::u16string GetText(const uint8_t* at, size_t room, size_t length) {
  // The last unit is never read as text: with a room of 260, a length of 300 is cut to 259.
  if (length > room - 1) length = room - 1;
  std::u16string text;
  for (size_t i = 0; i < length; ++i) {
    char16_t c = static_cast<char16_t>(GetLe16(at + 2 * i));
    if (c == 0) break;
    text += c;
  }
  return text;
}

}  // namespace

void MaskQuarantineBytes(uint8_t* bytes, size_t length, uint64_t offset) {
  // XOR undoes itself, so a second call with the same offset restores the bytes. Indexing by
  // offset + i lets data be masked in chunks of any size with the same result as one call.
  for (size_t i = 0; i < length; ++i) bytes[i] ^= kQuarantineMask[(offset + i) % sizeof kQuarantineMask];
}

bool QuarantineRecord::Encode(uint8_t (&out)[kQuarantineRecordSize]) const {
  if (originalPath.empty() || originalPath.size() >= kQuarantinePathUnits || virusName.size() >= kQuarantineNameUnits)
    return false;
  // Padding and unused text units count towards the checksum, so they need a fixed value.
  std::memset(out, 0, sizeof out);
  std::memcpy(out, kMagic, sizeof kMagic);
  PutLe16(out + 4, kVersion);
  PutLe16(out + 6, static_cast<uint16_t>(kQuarantineRecordSize));
  PutLe32(out + 8, number);
  PutLe32(out + 12, attributes);
  PutLe16(out + 16, time.year);
  out[18] = time.month;
  out[19] = time.day;
  out[20] = time.hour;
  out[21] = time.minute;
  out[22] = time.second;
  PutLe32(out + 24, size);
  PutLe32(out + 28, crc);
  PutLe16(out + 32, static_cast<uint16_t>(originalPath.size()));
  PutLe16(out + 34, static_cast<uint16_t>(virusName.size()));
  PutText(out + kPathAt, originalPath);
  PutText(out + kNameAt, virusName);
  uint32_t own = 0;
  ComputeCrc32(out, kCrcAt, own);
  PutLe32(out + kCrcAt, own);
  return true;
}

bool QuarantineRecord::Decode(const uint8_t* bytes, size_t length) {
  *this = QuarantineRecord{};
  if (bytes == nullptr || length < kQuarantineRecordSize) {
    // What there is of the texts is still shown.
    if (bytes != nullptr && length > kPathAt) {
      // Halving drops an odd last byte: 41 bytes leave 5 after offset 36, hence two characters.
      originalPath = GetText(bytes + kPathAt, kQuarantinePathUnits, (length - kPathAt) / 2);
    }
    return false;
  }
  // Fields are filled before anything is verified, so they hold unverified values when this
  // returns false.
  number = GetLe32(bytes + 8);
  attributes = GetLe32(bytes + 12);
  time.year = GetLe16(bytes + 16);
  time.month = bytes[18];
  time.day = bytes[19];
  time.hour = bytes[20];
  time.minute = bytes[21];
  time.second = bytes[22];
  size = GetLe32(bytes + 24);
  crc = GetLe32(bytes + 28);
  const size_t pathLength = GetLe16(bytes + 32);
  const size_t nameLength = GetLe16(bytes + 34);
  originalPath = GetText(bytes + kPathAt, kQuarantinePathUnits, pathLength);
  virusName = GetText(bytes + kNameAt, kQuarantineNameUnits, nameLength);
  uint32_t own = 0;
  ComputeCrc32(bytes, kCrcAt, own);
  // Comparing the text sizes rejects an early zero: a stated length of 10 with a zero at index 4
  // yields 4 characters.
  return length == kQuarantineRecordSize && std::memcmp(bytes, kMagic, sizeof kMagic) == 0 &&
         GetLe16(bytes + 4) == kVersion && GetLe16(bytes + 6) == kQuarantineRecordSize &&
         own == GetLe32(bytes + kCrcAt) && pathLength >= 1 && pathLength < kQuarantinePathUnits &&
         nameLength < kQuarantineNameUnits && originalPath.size() == pathLength && virusName.size() == nameLength;
}
