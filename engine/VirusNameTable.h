// The loaded name parts of TarvelDbInfo.dat, in file order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "DbTrailer.h"
#include "NameRecord.h"

class CFileObject;
class CIOFile;

// TarvelDbInfo.dat (all integers little-endian):
//
//   OFFSET              SIZE            DESCRIPTION
//   0                   10              not interpreted
//   10                  2               count A, unsigned 16-bit
//   12                  4               count B, signed 32-bit
//   16                  4               count C, signed 32-bit
//   20                  6               not interpreted
//   26                  36 * (A+B+C)    name records (NameRecord.h), in index order
//   26 + 36 (A+B+C)     16              trailer (DbTrailer.h)
//
// Only the sum A + B + C is used, as the number of records. A record that cannot be read
// in full is skipped, so a sum larger than the data loads the records that are there.
class VirusNameTable {
 public:
  static constexpr const char16_t* kFileName = u"TarvelDbInfo.dat";
  static constexpr unsigned kHeaderSize = 24;

  VirusNameTable() = default;
  VirusNameTable(const VirusNameTable&) = delete;
  VirusNameTable& operator=(const VirusNameTable&) = delete;

  // Verifies the trailer and reads the header and the records; false when the file is
  // damaged or cannot be read (or memory is lacking).
  bool Load(CFileObject& file);
  // The same for a file of the store, mapped instead of copied where the host can.
  bool Load(CIOFile& file);
  // The same from `size` bytes at `data`, which the caller keeps alive and unchanged for
  // as long as this table is used.
  bool Load(const uint8_t* data, size_t size);

  // A + B + C, summed without overflow; the namer compares name indices against it.
  int64_t DeclaredCount() const;
  size_t Count() const { return m_count; }
  // Copies the record at `index`; false when the list is shorter.
  bool RecordAt(size_t index, NameRecord& out) const;

  uint8_t header[kHeaderSize] = {};

 private:
  bool LoadImage(DbImage& image);
  void Clear();

  // The records stay in the file's image (mapped where the host can) and are copied out
  // when asked for.
  DbImage m_image;
  const uint8_t* m_records = nullptr;
  size_t m_count = 0;
};
