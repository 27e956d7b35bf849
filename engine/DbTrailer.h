// The 16-byte trailer that ends both database files, and the integrity check over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

class CFileObject;

// Trailer, 16 bytes at the end of TarvelDb.dat and TarvelDbInfo.dat:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       4     CRC-32 of every byte of the file before the trailer (unsigned 32-bit LE)
//   4       12    not interpreted (a writer fills zeros)
constexpr unsigned kTrailerSize = 16;

// The whole file as read by the check, trailer included.
struct DbImage {
  std::unique_ptr<uint8_t[]> bytes;
  size_t length = 0;

  // Whether `size` bytes starting at `offset` lie inside the file, as a read of one
  // element of that size at that position would find them.
  bool Holds(uint64_t offset, uint64_t size) const { return offset + size <= length; }
};

// Reads the whole file once, from the start, into `image`, with the CRC its trailer
// stores; false for a file of 16 bytes or fewer or one that cannot be read whole. The
// file is positioned at its start again. The CRC is not checked: see VerifyTrailer.
bool ReadDbImage(CFileObject& file, DbImage& image, uint32_t& storedCrc);

// True when the file is at least 17 bytes long and its trailer holds the CRC-32 of the
// bytes before it. The file is read once, from the start; on success `image` (when given)
// receives every byte of it and the file is positioned at its start again.
bool VerifyTrailer(CFileObject& file, DbImage* image = nullptr);
