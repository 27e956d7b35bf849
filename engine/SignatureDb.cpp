// The loader of TarvelDb.dat.
#include "SignatureDb.h"

#include <cstring>

#include "CFileObject.h"
#include "DbTrailer.h"
#include "LittleEndian.h"

namespace {
// Each record is read as one element of this size; the last two bytes are not kept.
constexpr unsigned kRecordRead = 88;
constexpr unsigned kFirstRecord = 22;
}  // namespace

int32_t SignatureDb::HeaderCount() const {
  return static_cast<int32_t>(GetLe32(header + 12));
}

bool SignatureDb::Load(CFileObject& file) {
  m_records.clear();
  DbImage image;
  if (!VerifyTrailer(file, &image)) return false;
  // The records are taken from the image the check read, exactly as reads of the file
  // would find them: a read succeeds only when the whole element lies inside the file,
  // and once one fails every later one does too.
  if (!image.Holds(0, kHeaderSize)) return false;
  std::memcpy(header, image.bytes.get(), kHeaderSize);
  int32_t count = HeaderCount();
  uint64_t position = kFirstRecord;
  if (count > 0) {
    uint64_t available = image.length >= kFirstRecord + kRecordRead
                             ? (image.length - kFirstRecord - kRecordRead) / SignatureRecord::kFileSize + 1
                             : 0;
    m_records.reserve(available < static_cast<uint64_t>(count) ? available : count);
  }
  for (int32_t i = 0; i < count && image.Holds(position, kRecordRead); ++i) {
    m_records.push_back(SignatureRecord::Decode(image.bytes.get() + position));
    position += SignatureRecord::kFileSize;
  }
  m_index.Build(m_records);
  return true;
}

bool SignatureDb::RecordAt(size_t index, SignatureRecord& out) const {
  if (index >= m_records.size()) return false;
  out = m_records[index];
  return true;
}
