// The loader of TarvelDb.dat.
#include "SignatureDb.h"

#include <cstring>

#include "CFileObject.h"
#include "Crc32.h"
#include "DbTrailer.h"
#include "LittleEndian.h"
#include "handset/Thread.h"

namespace {
// Each record is read as one element of this size; the last two bytes are not kept.
constexpr unsigned kRecordRead = 88;
constexpr unsigned kFirstRecord = 22;
}  // namespace

int32_t SignatureDb::HeaderCount() const {
  return static_cast<int32_t>(GetLe32(header + 12));
}

namespace {

// The trailer's CRC of a large file is computed on a thread of its own while the records
// are decoded and indexed, so a load costs about one read and one CRC of the file.
constexpr size_t kCheckAsideFrom = 1 << 20;

struct TrailerCheck {
  const uint8_t* bytes;
  size_t length;
  uint32_t crc = 0;
};

uint32_t ComputeTrailerCrc(void* argument) {
  auto* check = static_cast<TrailerCheck*>(argument);
  ComputeCrc32(check->bytes, check->length, check->crc);
  return 0;
}

}  // namespace

bool SignatureDb::Load(CFileObject& file) {
  m_records.clear();
  m_index.Build(m_records);
  DbImage image;
  uint32_t stored = 0;
  if (!ReadDbImage(file, image, stored)) return false;
  TrailerCheck check{image.bytes.get(), image.length - kTrailerSize};
  std::unique_ptr<handset::Thread> checker;
  if (check.length >= kCheckAsideFrom) checker = handset::Thread::Create(ComputeTrailerCrc, &check);
  DecodeRecords(image);
  if (checker) {
    checker->Wait(handset::kInfinite);
  } else {
    ComputeTrailerCrc(&check);
  }
  // Records of a file whose check fails are never kept.
  if (check.crc != stored) {
    m_records.clear();
    m_index.Build(m_records);
    return false;
  }
  return m_headerRead;
}

void SignatureDb::DecodeRecords(const DbImage& image) {
  // The records are taken from the image the check read, exactly as reads of the file
  // would find them: a read succeeds only when the whole element lies inside the file,
  // and once one fails every later one does too.
  m_headerRead = image.Holds(0, kHeaderSize);
  if (!m_headerRead) return;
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
}

bool SignatureDb::RecordAt(size_t index, SignatureRecord& out) const {
  if (index >= m_records.size()) return false;
  out = m_records[index];
  return true;
}
