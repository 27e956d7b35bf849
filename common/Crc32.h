// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), the checksum of the database
// trailers, of the signature samples and of the files an update journal names.
#pragma once
#include <cstddef>
#include <cstdint>

// Stores the finished CRC-32 of `length` bytes at `data` in `crc` (the register starts at
// 0xFFFFFFFF and the result is complemented, so zero bytes give 0).
void ComputeCrc32(const void* data, size_t length, uint32_t& crc);
// The finished CRC-32 of the bytes that gave `crc` followed by `length` more bytes, so a
// file can be summed in pieces: starting from 0, the pieces give what ComputeCrc32 gives
// for the whole.
uint32_t ContinueCrc32(uint32_t crc, const void* data, size_t length);
