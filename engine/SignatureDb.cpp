// The loader of TarvelDb.dat.
#include "SignatureDb.h"

#include <cstring>

#include "CFileObject.h"
#include "CIOFile.h"
#include "Crc32.h"
#include "LittleEndian.h"

namespace {
// Each record is read as one element of this size; the last two bytes are not kept.
constexpr unsigned kRecordRead = 88;
constexpr unsigned kFirstRecord = 22;
}  // namespace

int32_t SignatureDb::HeaderCount() const {
  return static_cast<int32_t>(GetLe32(header + 12));
}

void SignatureDb::Clear() {
  m_count = 0;
  m_records = nullptr;
  m_index.Build(nullptr, 0);
  m_image = DbImage{};
}

bool SignatureDb::Load(CFileObject& file) {
  Clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool SignatureDb::Load(CIOFile& file) {
  Clear();
  DbImage image;
  return ReadDbImage(file, image) && LoadImage(image);
}

bool SignatureDb::Load(const uint8_t* data, size_t size) {
  Clear();
  DbImage image;
  return BorrowDbImage(data, size, image) && LoadImage(image);
}

bool SignatureDb::LoadImage(DbImage& image) {
  // The records are taken from the image exactly as reads of the file would find them: a
  // read succeeds only when the whole element lies inside the file, and once one fails
  // every later one does too.
  if (!image.Holds(0, kHeaderSize)) return false;
  // The trailer is checked while the records are.
  TrailerCheck trailer(image);
  std::memcpy(header, image.data, kHeaderSize);
  int32_t count = HeaderCount();
  size_t available = image.length >= kFirstRecord + kRecordRead
                         ? (image.length - kFirstRecord - kRecordRead) / SignatureRecord::kFileSize + 1
                         : 0;
  size_t records = count > 0 ? std::min(available, static_cast<size_t>(count)) : 0;
  bool indexed = m_index.Build(image.data + kFirstRecord, records);
  const bool matches = trailer.Matches();
  // Records of a file whose check fails are never kept.
  if (!matches || !indexed) {
    m_index.Build(nullptr, 0);
    return false;
  }
  m_image = std::move(image);
  m_records = m_image.data + kFirstRecord;
  m_count = records;
  return true;
}

bool SignatureDb::RecordAt(size_t index, SignatureRecord& out) const {
  if (index >= m_count) return false;
  out = (*this)[index];
  return true;
}
