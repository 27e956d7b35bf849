// Fetch of the upgrade program timed on one address: the helper of bench/fetch-bench.sh.
//   fetch_bench URL TARGET RUNS   prints one line per run: seconds bytes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DownloadWorker.h"
#include "handset/Device.h"
#include "handset/Text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fetch_bench URL TARGET RUNS\n");
    return 2;
  }
  handset::Device::Use({});
  std::u16string url = handset::Utf8ToUtf16(argv[1]);
  std::u16string target = handset::Utf8ToUtf16(argv[2]);
  int runs = std::atoi(argv[3]);
  for (int i = 0; i < runs; ++i) {
    DownloadWorker worker;
    DownloadItem item;
    item.total = 1;
    item.name = u"bench.bin";
    auto start = std::chrono::steady_clock::now();
    int result = Fetch(worker, url, target, item);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
      std::fprintf(stderr, "fetch_bench: the fetch failed\n");
      return 1;
    }
    std::printf("%.6f %ju\n", seconds, static_cast<uintmax_t>(std::filesystem::file_size(argv[2])));
  }
  return 0;
}
