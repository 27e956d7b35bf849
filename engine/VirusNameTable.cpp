// The loader of TarvelDbInfo.dat.
#include "VirusNameTable.h"

#include <algorithm>
#include <cstring>

#include "CFileObject.h"
#include "CIOFile.h"
#include "DbTrailer.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kFirstRecord = 26;
}  // namespace

int64_t VirusNameTable::DeclaredCount() const {
  int64_t a = GetLe16(header + 10);
  int64_t b = static_cast<int32_t>(GetLe32(header + 12));
  int64_t c = static_cast<int32_t>(GetLe32(header + 16));
  return a + b + c;
}

void VirusNameTable::Clear() {
  m_image = DbImage{};
  m_records = nullptr;
  m_count = 0;
}

bool VirusNameTable::Load(CFileObject& file) {
  Clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool VirusNameTable::Load(CIOFile& file) {
  Clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool VirusNameTable::Load(const uint8_t* data, size_t size) {
  Clear();
  DbImage image;
  return BorrowDbImage(data, size, image) && LoadImage(image);
}

bool VirusNameTable::LoadImage(DbImage& image) {
  if (!TrailerMatches(image)) return false;
  if (!image.Holds(0, kHeaderSize)) return false;
  std::memcpy(header, image.data, kHeaderSize);
  // The records stay in the image; record i is read as one element at 26 + 36 i, so the
  // table holds as many as lie wholly inside the file, at most the declared count.
  int64_t count = DeclaredCount();
  uint64_t available = image.length >= kFirstRecord ? (image.length - kFirstRecord) / NameRecord::kFileSize : 0;
  m_count = count > 0 ? static_cast<size_t>(std::min<uint64_t>(available, static_cast<uint64_t>(count))) : 0;
  m_image = std::move(image);
  m_records = m_image.data + kFirstRecord;
  return true;
}

bool VirusNameTable::RecordAt(size_t index, NameRecord& out) const {
  if (index >= m_count) return false;
  const uint8_t* p = m_records + index * NameRecord::kFileSize;
  std::memcpy(out.text, p, NameRecord::kTextSize);
  std::memcpy(out.reserved, p + NameRecord::kTextSize, sizeof out.reserved);
  return true;
}
