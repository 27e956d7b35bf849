// The 16-byte trailer that ends both database files, the integrity check over it, and the
// bytes of a whole database file as the loaders take their records from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "handset/FileStore.h"
#include "handset/Thread.h"

class CFileObject;
class CIOFile;

// Trailer, 16 bytes at the end of TarvelDb.dat and TarvelDbInfo.dat:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     CRC-32 of every byte of the file before the trailer (unsigned 32-bit LE)
//   4       12    not interpreted (a writer fills zeros)
constexpr unsigned kTrailerSize = 16;

// The whole file, trailer included: read into memory it owns, mapped, or borrowed from a
// caller who keeps the bytes alive for as long as the image is used.
struct DbImage {
  const uint8_t* data = nullptr;
  size_t length = 0;
  std::unique_ptr<uint8_t[]> owned;
  std::unique_ptr<handset::FileMapping> mapping;

  // Whether `size` bytes starting at `offset` lie inside the file, as a read of one
  // element of that size at that position would find them.
  bool Holds(uint64_t offset, uint64_t size) const { return offset + size <= length; }
  // The CRC the trailer stores; only for an image longer than the trailer.
  uint32_t StoredCrc() const;
};

// Reads the whole file once, from the start, into `image`; false for a file of 16 bytes
// or fewer or one that cannot be read whole (or memory for it is lacking). The file is
// positioned at its start again. The CRC is not checked: see VerifyTrailer.
bool ReadDbImage(CFileObject& file, DbImage& image);
// The same for a file of the store: the file is mapped instead of copied when the host
// can map it, and read as above otherwise.
bool ReadDbImage(CIOFile& file, DbImage& image);
// A view of `size` bytes at `data` that the caller keeps alive; false when it is too
// short to hold a trailer.
bool BorrowDbImage(const uint8_t* data, size_t size, DbImage& image);

// True when the image's trailer holds the CRC-32 of the bytes before it.
bool TrailerMatches(const DbImage& image);

// The trailer's check of an image while its loader checks the records: for a large image
// the CRC is computed on a thread of its own, so a load costs about one read and one CRC
// of the file. The image must stay where it is until Matches() has answered.
class TrailerCheck {
 public:
  explicit TrailerCheck(const DbImage& image);
  ~TrailerCheck();
  TrailerCheck(const TrailerCheck&) = delete;
  TrailerCheck& operator=(const TrailerCheck&) = delete;
  // Waits for the check (or makes it) and gives its verdict.
  bool Matches();

 private:
  static uint32_t Run(void* self);
  const DbImage& m_image;
  bool m_matches = false;
  std::unique_ptr<handset::Thread> m_checker;
};

// True when the file is at least 17 bytes long and its trailer holds the CRC-32 of the
// bytes before it. The file is read once, from the start, and positioned at its start again.
bool VerifyTrailer(CFileObject& file);
