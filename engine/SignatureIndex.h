// An index over the signatures' samples that finds the first matching signature of a file
// without sampling the file once per signature.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SampleCache.h"
#include "SignatureRecord.h"

class CFileObject;

// Each signature is filed under one of its four regions (its key): the one whose
// (offset, CRC) pair is rare among all signatures, preferring offsets that many signatures
// share. A file is then sampled once per distinct key offset; the signatures whose key CRC
// equals the file's sample are the candidates, and they are verified on all four regions
// in index order. A signature can only match when its key region matches, so the first
// verified candidate is exactly the first matching signature in index order.
//
// The keys of one offset are kept in buckets by the top bits of their CRC, about one key
// per bucket, so a file's sample finds its candidates in one step whatever the number of
// signatures. A signature whose regions of non-zero CRC lie far into a file cannot match a
// shorter one (a sample that cannot be read has CRC 0), so the keys of one offset are
// grouped further by how far their signatures reach, and a file samples only the groups
// it is long enough for.
//
// The index reads the records where they lie: `count` records of 86 bytes each, one
// after the other (SignatureRecord.h), which must outlive it.
class SignatureIndex {
 public:
  SignatureIndex() = default;
  // Builds in time linear in `count`, the choice of keys of a large database on several
  // threads; false (and empty) when memory is lacking.
  bool Build(const uint8_t* records, size_t count);

  // The index of the first signature whose four samples all agree with the file, or -1.
  // `cache` holds the samples of this file; it belongs to the calling thread.
  int32_t Match(CFileObject& file, SampleCache& cache) const;

 private:
  struct Key {
    uint32_t offset;
    uint32_t crc;
  };
  struct Entry {
    uint32_t crc;
    int32_t index;
  };
  struct Group {
    uint32_t offset;
    uint32_t reach;  // the least reach of its signatures (SignatureIndex.cpp, Reach)
    uint32_t firstBucket;
    uint32_t bits;  // the group's buckets are chosen by this many top bits of the CRC
    uint32_t Bucket(uint32_t crc) const { return firstBucket + (bits == 0 ? 0 : crc >> (32 - bits)); }
  };
  struct ZeroKey {
    uint32_t offset;
    uint32_t reach;
    int32_t index;
  };
  void BuildEntries(const uint8_t* records, size_t count);
  bool Verify(int32_t index, SampleCache& cache) const;

  const uint8_t* m_records = nullptr;
  std::vector<Group> m_groups;          // by offset, then reach
  std::vector<uint32_t> m_bucketStart;  // where each bucket's entries begin; one more at the end
  std::vector<Entry> m_entries;         // by bucket, then index
  std::vector<ZeroKey> m_zeroKeys;      // signatures whose key CRC is 0, by offset, then index
};
