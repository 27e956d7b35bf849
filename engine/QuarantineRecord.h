// One entry's record of the quarantine, its file format and the mask of its stored bytes.
//
// An entry of the quarantine is two files of its folder named by the entry's number in
// eight hexadecimal digits: "NNNNNNNN.kvq", the record below, and "NNNNNNNN.kvd", the
// removed file's bytes, each XORed with byte (offset mod 16) of kQuarantineMask, so that
// the stored file neither runs nor opens as what it was, and no signature sees it.
//
// The record (680 bytes; integers little-endian, texts UTF-16 little-endian):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     magic "KVQR"
//   4       2     format version, 1
//   6       2     record size, 680
//   8       4     entry number, the same as the one of the file names
//   12      4     the removed file's attributes (the handset's attribute bits)
//   16      2     year of the local date and time it was quarantined
//   18      1     month, 1 to 12
//   19      1     day, 1 to 31
//   20      1     hour, 0 to 23
//   21      1     minute, 0 to 59
//   22      1     second, 0 to 59
//   23      1     reserved, 0
//   24      4     size of the removed file in bytes (the stored file's size)
//   28      4     CRC-32 of the removed file's bytes (before the mask)
//   32      2     length of the original path in characters, 1 to 259
//   34      2     length of the virus name in characters, 0 to 47
//   36      520   original path, zero-padded to 260 characters
//   556     96    virus name, zero-padded to 48 characters
//   652     24    reserved, zeros
//   676     4     CRC-32 of bytes 0 to 675
//
// A record whose magic, version, size, own CRC, number or lengths are wrong is damaged, and
// so is an entry whose stored file is missing, of another size or whose bytes (unmasked)
// do not give the record's CRC: a damaged entry is listed as such and never restored.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kQuarantineRecordSize = 680;
inline constexpr size_t kQuarantinePathUnits = 260;
inline constexpr size_t kQuarantineNameUnits = 48;
inline constexpr uint8_t kQuarantineMask[16] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xF4, 0x2B, 0x9D,
                                                0xB6, 0x04, 0x7F, 0xE8, 0x33, 0xA1, 0x4C, 0xD9};

// Masks (or unmasks: the mask is its own inverse) `length` bytes that lie at `offset` of
// a stored file.
void MaskQuarantineBytes(uint8_t* bytes, size_t length, uint64_t offset);

struct QuarantineTime {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct QuarantineRecord {
  uint32_t number = 0;
  uint32_t attributes = 0;
  QuarantineTime time;
  uint32_t size = 0;
  uint32_t crc = 0;
  std::u16string originalPath;  // 1 to 259 characters
  std::u16string virusName;     // at most 47 characters

  // The 680 bytes of the record; false when a text does not fit its room (the path
  // longer than 259 characters or empty, the name longer than 47).
  bool Encode(uint8_t (&out)[kQuarantineRecordSize]) const;
  // Reads `size` bytes of a record. False when they are not a whole undamaged record;
  // the fields are then what could be read (texts cut to their rooms and at their first
  // zero), for a list that shows the entry as damaged.
  bool Decode(const uint8_t* bytes, size_t size);
};
