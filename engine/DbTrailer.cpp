// The integrity check of the database files.
#include "DbTrailer.h"

#include <new>

#include "CFileObject.h"
#include "Crc32.h"
#include "LittleEndian.h"

bool ReadDbImage(CFileObject& file, DbImage& image, uint32_t& storedCrc) {
  if (!file.Seek(-static_cast<int32_t>(kTrailerSize), 2)) return false;
  uint8_t stored[4];
  if (file.Read(stored, 4, 1) != 1) return false;
  if (!file.Seek(0, 0)) return false;
  int32_t length = file.GetLength();
  if (length <= static_cast<int32_t>(kTrailerSize)) return false;

  // One read of the whole file, body then trailer, so that the loaders can take their
  // records from memory instead of reading the file again.
  size_t total = static_cast<size_t>(length);
  size_t body = total - kTrailerSize;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]);
  if (!bytes) return false;
  if (file.Read(bytes.get(), 1, static_cast<unsigned>(body)) != body) return false;
  if (file.Read(bytes.get() + body, 1, kTrailerSize) != kTrailerSize) return false;
  if (!file.Seek(0, 0)) return false;
  image.bytes = std::move(bytes);
  image.length = total;
  storedCrc = GetLe32(stored);
  return true;
}

bool VerifyTrailer(CFileObject& file, DbImage* image) {
  DbImage read;
  uint32_t stored = 0;
  if (!ReadDbImage(file, read, stored)) return false;
  uint32_t crc = 0;
  ComputeCrc32(read.bytes.get(), read.length - kTrailerSize, crc);
  if (crc != stored) return false;
  if (image != nullptr) *image = std::move(read);
  return true;
}
