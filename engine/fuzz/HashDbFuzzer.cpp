// Feeds arbitrary bytes to the TarvelDbHash.dat loader, from memory, and looks up every
// entry of what it loaded: each is found where it lies, and its name is composed within
// its bounds.
#include <cstdlib>
#include <string>

#include "Crc32.h"
#include "HashDb.h"
#include "LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Most inputs get the right magic and half of them a valid trailer, so the fuzzer also
  // reaches the counts and the entries.
  std::string image(reinterpret_cast<const char*>(data), size);
  if (size > 8 && (data[0] & 2)) image.replace(0, 8, "KVHASHDB");
  if (size > 0 && (data[0] & 1) && size >= 16) {
    uint32_t crc = 0;
    ComputeCrc32(image.data(), image.size() - 16, crc);
    PutLe32(reinterpret_cast<uint8_t*>(image.data()) + image.size() - 16, crc);
  }
  HashDb db;
  if (!db.Load(reinterpret_cast<const uint8_t*>(image.data()), image.size())) {
    if (db.Count() != 0 || db.DigestsFor(1) != 0) std::abort();
    return 0;
  }
  for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
    for (size_t i = 0; i < db.Count(kind); ++i) {
      HashDb::Entry e = db.At(kind, i);
      if ((db.DigestsFor(e.size) & (1u << kind)) == 0) std::abort();
      if (db.Find(kind, e.size, e.digest) != static_cast<int64_t>(i)) std::abort();
      // Three parts of at most 32 characters each and the two dots between them.
      if (db.Name(e).size() > 3 * 32 + 2) std::abort();
    }
  }
  return 0;
}
