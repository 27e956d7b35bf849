// The integrity check of the database files.
#include "DbTrailer.h"

#include <new>

#include "CFileObject.h"
#include "Crc32.h"
#include "LittleEndian.h"

bool VerifyTrailer(CFileObject& file, DbImage* image) {
  if (!file.Seek(-static_cast<int32_t>(kTrailerSize), 2)) return false;
  uint8_t stored[4];
  if (file.Read(stored, 4, 1) != 1) return false;
  if (!file.Seek(0, 0)) return false;
  int32_t length = file.GetLength();
  if (length <= static_cast<int32_t>(kTrailerSize)) return false;

  // One read of the whole file: the body for the check, then the trailer, so that the
  // loaders can take their records from memory instead of reading the file again.
  size_t total = static_cast<size_t>(length);
  size_t body = total - kTrailerSize;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[total]);
  if (!bytes) return false;
  if (file.Read(bytes.get(), 1, static_cast<unsigned>(body)) != body) return false;
  uint32_t crc = 0;
  ComputeCrc32(bytes.get(), body, crc);
  if (crc != GetLe32(stored)) return false;
  if (image != nullptr &&
      file.Read(bytes.get() + body, 1, kTrailerSize) != kTrailerSize) {
    return false;
  }
  if (!file.Seek(0, 0)) return false;
  if (image != nullptr) {
    image->bytes = std::move(bytes);
    image->length = total;
  }
  return true;
}
