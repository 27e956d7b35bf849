// Feeds arbitrary bytes to the TarvelDb.dat loader and matches a fixed file against what
// it loaded, through the index and signature by signature.
#include "handset/Process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CIOFile.h"
#include "Crc32.h"
#include "LittleEndian.h"
#include "Matcher.h"
#include "SampleCache.h"
#include "SignatureDb.h"
#include "handset/Text.h"

namespace {

std::string TempPath(const char* name) {
  return "/tmp/signature_db_fuzzer-" + std::to_string(handset::CurrentProcessId()) + "-" + name;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// Removes the fuzzer's two files when the process ends.
struct Cleanup {
  ~Cleanup() {
    std::remove(TempPath("TarvelDb.dat").c_str());
    std::remove(TempPath("scanned").c_str());
  }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dbPath = TempPath("TarvelDb.dat");
  static const std::string scannedPath = [] {
    std::string p = TempPath("scanned");
    uint8_t bytes[300];
    for (int i = 0; i < 300; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    WriteFile(p, bytes, sizeof bytes);
    return p;
  }();

  // Half of the inputs get a valid trailer, so the fuzzer also reaches the records.
  std::string image(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1) && size >= 16) {
    uint32_t crc = 0;
    ComputeCrc32(image.data(), image.size() - 16, crc);
    PutLe32(reinterpret_cast<uint8_t*>(image.data()) + image.size() - 16, crc);
  }
  WriteFile(dbPath, reinterpret_cast<const uint8_t*>(image.data()), image.size());

  CIOFile file;
  if (!file.Open(handset::Utf8ToUtf16(dbPath), u"r")) std::abort();
  SignatureDb db;
  if (!db.Load(file)) return 0;
  file.Close();
  if (db.Count() > static_cast<size_t>(db.HeaderCount() < 0 ? 0 : db.HeaderCount())) std::abort();

  CIOFile scanned;
  if (!scanned.Open(handset::Utf8ToUtf16(scannedPath), u"r")) std::abort();
  SampleCache cache;
  if (db.Match(scanned, cache) != MatchInOrder(scanned, db)) std::abort();
  return 0;
}
