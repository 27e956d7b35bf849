// The loader of TarvelDbInfo.dat.
#include "VirusNameTable.h"

#include <cstring>
#include <new>

#include "CFileObject.h"
#include "CIOFile.h"
#include "DbTrailer.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kFirstRecord = 26;
}  // namespace

bool VirusNameTable::Reserve(uint64_t count) {
  try {
    m_records.reserve(static_cast<size_t>(count));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int64_t VirusNameTable::DeclaredCount() const {
  int64_t a = GetLe16(header + 10);
  int64_t b = static_cast<int32_t>(GetLe32(header + 12));
  int64_t c = static_cast<int32_t>(GetLe32(header + 16));
  return a + b + c;
}

bool VirusNameTable::Load(CFileObject& file) {
  m_records.clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool VirusNameTable::Load(CIOFile& file) {
  m_records.clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool VirusNameTable::Load(const uint8_t* data, size_t size) {
  m_records.clear();
  DbImage image;
  return BorrowDbImage(data, size, image) && LoadImage(image);
}

bool VirusNameTable::LoadImage(const DbImage& image) {
  if (!TrailerMatches(image)) return false;
  if (!image.Holds(0, kHeaderSize)) return false;
  std::memcpy(header, image.data, kHeaderSize);
  int64_t count = DeclaredCount();
  uint64_t position = kFirstRecord;
  if (count > 0 && image.length >= kFirstRecord) {
    uint64_t available = (image.length - kFirstRecord) / NameRecord::kFileSize;
    if (!Reserve(available < static_cast<uint64_t>(count) ? available : static_cast<uint64_t>(count))) return false;
  }
  for (int64_t i = 0; i < count && image.Holds(position, NameRecord::kFileSize); ++i) {
    NameRecord r;
    const uint8_t* p = image.data + position;
    std::memcpy(r.text, p, NameRecord::kTextSize);
    std::memcpy(r.reserved, p + NameRecord::kTextSize, sizeof r.reserved);
    m_records.push_back(r);
    position += NameRecord::kFileSize;
  }
  return true;
}

bool VirusNameTable::RecordAt(size_t index, NameRecord& out) const {
  const NameRecord* r = Find(index);
  if (r == nullptr) return false;
  out = *r;
  return true;
}

const NameRecord* VirusNameTable::Find(size_t index) const {
  return index < m_records.size() ? &m_records[index] : nullptr;
}
