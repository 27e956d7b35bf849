// The 16-byte trailer that ends both database files, the integrity check over it, and the
// bytes of a whole database file as the loaders take their records from them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "handset/FileStore.h"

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

// True when the file is at least 17 bytes long and its trailer holds the CRC-32 of the
// bytes before it. The file is read once, from the start, and positioned at its start again.
bool VerifyTrailer(CFileObject& file);
