// The floor of a scan: walks folders like the engine, opens each file, takes its length,
// reads four samples and closes it, without matching anything. With --read-crc FILE it
// instead reads one file whole and computes its CRC-32, the floor of a database load.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Crc32.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

long g_files = 0;
uint32_t g_sink = 0;

void Visit(const std::u16string& path, uint32_t attributes) {
  if (attributes & handset::kAttrDirectory) {
    handset::FindData entry;
    auto finder = handset::FileFinder::First(path + u"\\*.*", entry);
    if (!finder) return;
    do {
      if (entry.attributes & handset::kAttrReparsePoint) continue;
      Visit(path + u"\\" + entry.name, entry.attributes);
    } while (finder->Next(entry));
    return;
  }
  auto stream = handset::Stream::Open(path, u"r");
  ++g_files;
  if (!stream) return;
  int32_t position = stream->Tell();
  stream->Seek(0, 2);
  int32_t length = stream->Tell();
  stream->Seek(position, 0);
  size_t n = length / 4 > 16 ? 16 : length / 4;
  const int32_t offsets[4] = {0, 1024, 8192, 65536};
  for (int32_t offset : offsets) {
    uint8_t sample[16];
    stream->Seek(offset, 0);
    if (n > 0 && stream->Read(sample, n, 1) == 1) g_sink += sample[0];
  }
  stream->Close();
}

}  // namespace

int main(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  if (argc == 3 && std::strcmp(argv[1], "--read-crc") == 0) {
    auto stream = handset::Stream::Open(handset::Utf8ToUtf16(argv[2]), u"r");
    if (!stream) return 2;
    stream->Seek(0, 2);
    int32_t length = stream->Tell();
    stream->Seek(0, 0);
    std::vector<uint8_t> bytes(length);
    if (stream->Read(bytes.data(), 1, length) != static_cast<size_t>(length)) return 2;
    uint32_t crc = 0;
    ComputeCrc32(bytes.data(), bytes.size(), crc);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("read_crc_seconds %.6f crc %08x\n", seconds, crc);
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::u16string root = handset::Utf8ToUtf16(argv[i]);
    Visit(root, handset::GetFileAttributes(root));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("files %ld seconds %.6f (%u)\n", g_files, seconds, g_sink & 1);
  return 0;
}
