// Matching one whole file against the hash signatures: hashed only when some signature has
// the file's size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "HashDb.h"
#include "handset/Crypto.h"

class CFileObject;

// One per scanning thread: it keeps that thread's digests and read buffer. The database is
// shared and only read.
class HashMatcher {
 public:
  // A matching entry: HashDb::At(kind, index).
  struct Find {
    HashDb::Kind kind = HashDb::kMd5;
    size_t index = 0;
  };

  // Whether the open file of `length` bytes (its length as the sampled matcher took it)
  // carries a hash signature of `db`. The file is read from its start only when some
  // entry has its length or some SHA-256 entry has any size; then both digests are taken
  // in one pass where both are wanted, and MD5 entries are looked at first. A file that
  // cannot be read to its end matches nothing.
  bool Match(CFileObject& file, int32_t length, const HashDb& db, Find& found);

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  handset::Md5 m_md5;
  handset::Sha256 m_sha256;
  std::unique_ptr<uint8_t[]> m_buffer;
};
