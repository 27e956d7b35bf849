// The loaded signatures of TarvelDb.dat, in file order, with the index the matcher uses.
#pragma once
#include <cstddef>
#include <cstdint>

#include "DbTrailer.h"
#include "SignatureIndex.h"
#include "SignatureRecord.h"

class CFileObject;
class CIOFile;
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
//
// The records stay in the file's image (mapped where the host can) and are decoded when
// asked for; the index keeps 12 bytes per signature beside it.
class SignatureDb {
 public:
  static constexpr const char16_t* kFileName = u"TarvelDb.dat";
  static constexpr unsigned kHeaderSize = 24;

  SignatureDb() = default;
  SignatureDb(const SignatureDb&) = delete;
  SignatureDb& operator=(const SignatureDb&) = delete;

  // Verifies the trailer and reads the header and the records; false when the file is
  // damaged, too short for its header, or cannot be read (or memory is lacking).
  bool Load(CFileObject& file);
  // The same for a file of the store, mapped instead of copied where the host can.
  bool Load(CIOFile& file);
  // The same from `size` bytes at `data`, which the caller keeps alive and unchanged for
  // as long as this database is used.
  bool Load(const uint8_t* data, size_t size);

  int32_t HeaderCount() const;
  size_t Count() const { return m_count; }
  // Copies the record at `index`; false when the list is shorter.
  bool RecordAt(size_t index, SignatureRecord& out) const;
  // The record at `index` (below Count()).
  SignatureRecord operator[](size_t index) const { return SignatureRecord::Decode(RecordBytes(index)); }
  const uint8_t* RecordBytes(size_t index) const { return m_records + index * SignatureRecord::kFileSize; }

  // The first signature, in index order, whose four samples agree with the file; -1 when
  // none does.
  int32_t Match(CFileObject& file, SampleCache& cache) const { return m_index.Match(file, cache); }

  uint8_t header[kHeaderSize] = {};

 private:
  bool LoadImage(DbImage& image);
  void Clear();

  DbImage m_image;
  const uint8_t* m_records = nullptr;
  size_t m_count = 0;
  SignatureIndex m_index;
};
