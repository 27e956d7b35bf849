// Whole-file digests of scanned files, looked up in the hash database.
#include "HashMatcher.h"

#include "CFileObject.h"

bool HashMatcher::Match(CFileObject& file, int32_t length, const HashDb& db, Find& found) {
  if (length <= 0 || db.Count() == 0) return false;
  unsigned wanted = db.DigestsFor(static_cast<uint64_t>(length));
  if (wanted == 0) return false;
  bool md5 = (wanted & (1u << HashDb::kMd5)) != 0;
  bool sha256 = (wanted & (1u << HashDb::kSha256)) != 0;
  if (!m_buffer) m_buffer = std::make_unique<uint8_t[]>(kBufferSize);
  if (!file.Seek(0, 0)) return false;
  uint64_t total = 0;
  for (;;) {
    unsigned n = file.Read(m_buffer.get(), 1, kBufferSize);
    if (md5) m_md5.Update(m_buffer.get(), n);
    if (sha256) m_sha256.Update(m_buffer.get(), n);
    total += n;
    if (n < kBufferSize) break;
  }
  // The digests start over for the next file whatever happens to this one.
  handset::Md5Digest md5Digest{};
  handset::Sha256Digest sha256Digest{};
  if (md5) md5Digest = m_md5.Finish();
  if (sha256) sha256Digest = m_sha256.Finish();
  // A file that changed length while it was read is looked up with what was read.
  if (file.GetError() != 0) return false;
  int64_t at = -1;
  if (md5 && (at = db.Find(HashDb::kMd5, total, md5Digest.data())) >= 0) {
    found = {HashDb::kMd5, static_cast<size_t>(at)};
    return true;
  }
  if (sha256 && (at = db.Find(HashDb::kSha256, total, sha256Digest.data())) >= 0) {
    found = {HashDb::kSha256, static_cast<size_t>(at)};
    return true;
  }
  return false;
}
