// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), the checksum of the database
// trailers and of the signature samples.
#pragma once
#include <cstddef>
#include <cstdint>

// Stores the finished CRC-32 of `length` bytes at `data` in `crc` (the register starts at
// 0xFFFFFFFF and the result is complemented, so zero bytes give 0).
void ComputeCrc32(const void* data, size_t length, uint32_t& crc);
