// The loaded name parts of TarvelDbInfo.dat, in file order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NameRecord.h"

class CFileObject;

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

  // Verifies the trailer and reads the header and the records.
  bool Load(CFileObject& file);

  // A + B + C, summed without overflow; the namer compares name indices against it.
  int64_t DeclaredCount() const;
  size_t Count() const { return m_records.size(); }
  bool RecordAt(size_t index, NameRecord& out) const;
  // The record at `index`, null when the list is shorter.
  const NameRecord* Find(size_t index) const;

  uint8_t header[kHeaderSize] = {};

 private:
  std::vector<NameRecord> m_records;
};
