// Fuzzes the archive reader: every member of whatever the bytes announce, read until the
// reader ends, with the output bounded as the engine bounds it.
#include <cstddef>
#include <cstdint>

#include "handset/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<handset::ArchiveReader> reader = handset::ArchiveReader::Open(data, size);
  if (!reader) return 0;
  if (reader->Format() != handset::RecognizeArchive(data, size)) __builtin_trap();
  handset::ArchiveMember member;
  uint64_t total = 0;
  uint8_t buffer[16384];
  for (unsigned members = 0; members < 1000 && reader->Next(member) == handset::ArchiveStep::kMember; ++members) {
    for (;;) {
      ptrdiff_t n = reader->Read(buffer, sizeof buffer);
      if (n < 0 || n > static_cast<ptrdiff_t>(sizeof buffer)) {
        if (n > 0) __builtin_trap();
        break;
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      if (total > (8u << 20)) return 0;
    }
    (void)reader->InputConsumed();
    (void)reader->ErrorText();
  }
  return 0;
}
