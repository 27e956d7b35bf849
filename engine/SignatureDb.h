// The loaded signatures of TarvelDb.dat, in file order, with the index the matcher uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SignatureIndex.h"
#include "SignatureRecord.h"

class CFileObject;
class SampleCache;

// TarvelDb.dat (all integers little-endian):
//
//   OFFSET       SIZE    DESCRIPTION
//   0            12      not interpreted
//   12           4       signature count N, signed 32-bit
//   16           6       not interpreted
//   22           86 * N  N signature records (SignatureRecord.h), in index order
//   22 + 86 N    16      trailer (DbTrailer.h)
//
// The loader reads the 24 header bytes at offset 0, then record i as one 88-byte element
// at 22 + 86 i (the two extra bytes begin the next record or the trailer). A record that
// cannot be read in full is skipped, so a count larger than the data loads the records
// that are there; a signature's index is its position among the records read.
class SignatureDb {
 public:
  static constexpr const char16_t* kFileName = u"TarvelDb.dat";
  static constexpr unsigned kHeaderSize = 24;

  SignatureDb() = default;
  SignatureDb(const SignatureDb&) = delete;
  SignatureDb& operator=(const SignatureDb&) = delete;

  // Verifies the trailer and reads the header and the records; false when the file is
  // damaged, too short for its header, or cannot be read.
  bool Load(CFileObject& file);

  int32_t HeaderCount() const;
  size_t Count() const { return m_records.size(); }
  // Copies the record at `index`; false when the list is shorter.
  bool RecordAt(size_t index, SignatureRecord& out) const;
  const SignatureRecord& operator[](size_t index) const { return m_records[index]; }
  const std::vector<SignatureRecord>& Records() const { return m_records; }

  // The first signature, in index order, whose four samples agree with the file; -1 when
  // none does.
  int32_t Match(CFileObject& file, SampleCache& cache) const { return m_index.Match(file, cache); }

  uint8_t header[kHeaderSize] = {};

 private:
  void DecodeRecords(const struct DbImage& image);

  std::vector<SignatureRecord> m_records;
  SignatureIndex m_index;
  bool m_headerRead = false;
};
