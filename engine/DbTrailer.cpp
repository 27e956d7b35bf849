// The integrity check of the database files and the images the loaders read.
#include "DbTrailer.h"

#include <new>

#include "CFileObject.h"
#include "CIOFile.h"
#include "Crc32.h"
#include "LittleEndian.h"

namespace {
// Images from this size on are checked on a thread of their own.
constexpr size_t kCheckAsideFrom = 1 << 20;
}  // namespace

uint32_t DbImage::StoredCrc() const { return GetLe32(data + length - kTrailerSize); }

bool ReadDbImage(CFileObject& file, DbImage& image) {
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
  // The trailer as the first read found it, should the file have changed in between.
  for (size_t i = 0; i < sizeof stored; ++i) bytes[body + i] = stored[i];
  image = DbImage{};
  image.owned = std::move(bytes);
  image.data = image.owned.get();
  image.length = total;
  return true;
}

bool ReadDbImage(CIOFile& file, DbImage& image) {
  std::unique_ptr<handset::FileMapping> mapping = file.Map();
  if (!mapping) return ReadDbImage(static_cast<CFileObject&>(file), image);
  if (mapping->Size() <= kTrailerSize || mapping->Size() > static_cast<size_t>(INT32_MAX)) return false;
  image = DbImage{};
  image.data = mapping->Data();
  image.length = mapping->Size();
  image.mapping = std::move(mapping);
  return true;
}

bool BorrowDbImage(const uint8_t* data, size_t size, DbImage& image) {
  if (data == nullptr || size <= kTrailerSize || size > static_cast<size_t>(INT32_MAX)) return false;
  image = DbImage{};
  image.data = data;
  image.length = size;
  return true;
}

bool TrailerMatches(const DbImage& image) {
  uint32_t crc = 0;
  ComputeCrc32(image.data, image.length - kTrailerSize, crc);
  return crc == image.StoredCrc();
}

bool VerifyTrailer(CFileObject& file) {
  DbImage read;
  return ReadDbImage(file, read) && TrailerMatches(read);
}

TrailerCheck::TrailerCheck(const DbImage& image) : m_image(image) {
  if (image.length >= kCheckAsideFrom) m_checker = handset::Thread::Create(Run, this);
}

TrailerCheck::~TrailerCheck() {
  if (m_checker) m_checker->Wait(handset::kInfinite);
}

uint32_t TrailerCheck::Run(void* self) {
  auto* check = static_cast<TrailerCheck*>(self);
  check->m_matches = TrailerMatches(check->m_image);
  return 0;
}

bool TrailerCheck::Matches() {
  if (m_checker) {
    m_checker->Wait(handset::kInfinite);
    m_checker.reset();
  } else {
    m_matches = TrailerMatches(m_image);
  }
  return m_matches;
}
