// Feeds arbitrary bytes to the TarvelDb.dat loader, from memory, and matches a fixed file
// against what it loaded, through the index and signature by signature.
#include <cstdlib>
#include <string>

#include "CFileObject.h"
#include "Crc32.h"
#include "LittleEndian.h"
#include "Matcher.h"
#include "SampleCache.h"
#include "SignatureDb.h"

namespace {

// A scanned file held in memory: 300 bytes of a fixed pattern.
class MemoryFile : public CFileObject {
 public:
  MemoryFile() {
    for (int i = 0; i < 300; ++i) m_bytes[i] = static_cast<uint8_t>(i * 7);
  }
  bool Close() override { return true; }
  unsigned Read(void* buffer, unsigned size, unsigned count) override {
    if (size == 0) return 0;
    size_t want = static_cast<size_t>(size) * count;
    size_t left = m_position < sizeof m_bytes ? sizeof m_bytes - m_position : 0;
    size_t n = want < left ? want : left;
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(buffer)[i] = m_bytes[m_position + i];
    m_position += n;
    return static_cast<unsigned>(n / size);
  }
  unsigned Write(const void*, unsigned, unsigned) override { return 0; }
  bool Seek(int32_t offset, int origin) override {
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(m_position) : static_cast<int64_t>(sizeof m_bytes);
    if (origin < 0 || origin > 2 || base + offset < 0) return false;
    m_position = static_cast<size_t>(base + offset);
    return true;
  }
  int32_t Tell() override { return static_cast<int32_t>(m_position); }
  int32_t GetLength() override { return static_cast<int32_t>(sizeof m_bytes); }
  bool Flush() override { return true; }
  bool IsEof() override { return m_position >= sizeof m_bytes; }
  int GetError() override { return 0; }
  int GetChar() override {
    uint8_t c;
    return Read(&c, 1, 1) == 1 ? c : -1;
  }

 private:
  uint8_t m_bytes[300];
  size_t m_position = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Half of the inputs get a valid trailer, so the fuzzer also reaches the records.
  std::string image(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1) && size >= 16) {
    uint32_t crc = 0;
    ComputeCrc32(image.data(), image.size() - 16, crc);
    PutLe32(reinterpret_cast<uint8_t*>(image.data()) + image.size() - 16, crc);
  }
  SignatureDb db;
  if (!db.Load(reinterpret_cast<const uint8_t*>(image.data()), image.size())) return 0;
  if (db.Count() > static_cast<size_t>(db.HeaderCount() < 0 ? 0 : db.HeaderCount())) std::abort();

  MemoryFile scanned;
  SampleCache cache;
  if (db.Match(scanned, cache) != MatchInOrder(scanned, db)) std::abort();
  return 0;
}
