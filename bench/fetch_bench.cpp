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
#include "handset/CommandLine.h"

namespace {

constexpr handset::CommandSyntax kSyntax = {
    .name = "fetch_bench",
    .synopsis = "URL TARGET RUNS",
    .summary = "Fetches URL into the host file TARGET with the upgrade program's Fetch, RUNS times,\n"
               "for bench/fetch-bench.sh; prints one line per run: seconds bytes.",
    .options = {},
    .minOperands = 3,
    .maxOperands = 3,
};

}  // namespace

int main(int argc, char** argv) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  // The bound keeps the cast to int below lossless, and 0 is refused so that a good run prints at
  // least one line.
  const auto counted = handset::ParseCount(args.operands[2], 100000);
  if (!counted || *counted == 0) return handset::CommandLineError(kSyntax, "RUNS is a number from 1 to 100000");
  handset::Device::Use({});
  std::u16string url = handset::Utf8ToUtf16(args.operands[0]);
  std::u16string target = handset::Utf8ToUtf16(args.operands[1]);
  int runs = static_cast<int>(*counted);
  for (int i = 0; i < runs; ++i) {
    // Worker and item are made anew before the clock starts, so no run sees the state of the one
    // before, and their construction is not timed.
    DownloadWorker worker;
    DownloadItem item;
    item.total = 1;
    item.name = u"bench.bin";
    auto start = std::chrono::steady_clock::now();
    int result = Fetch(worker, url, target, item);
    // The clock is read before the result is checked and the file size looked up, so neither
    // counts as fetch time.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
      std::fprintf(stderr, "fetch_bench: the fetch failed\n");
      return 1;
    }
    // The size is looked up under the operand as typed, while Fetch got its UTF-16 form; both must
    // name the same host file, as file_size throws when there is none.
    std::printf("%.6f %ju\n", seconds, static_cast<uintmax_t>(std::filesystem::file_size(args.operands[1])));
  }
  return 0;
}
