// The floor of the bubble benchmark: what the service does per file without the shell,
// in one process: load both databases afresh and scan the one file, N times.
//
//   bubble_floor DATABASE_FOLDER FILE COUNT
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CCallback.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScanTarget.h"
#include "handset/Text.h"
#include "handset/CommandLine.h"

namespace {

// Times a full database load plus the scan of one sample, over and over, and prints percentiles of
// the rounds. A new ScanJob is built per round, so nothing loaded into the previous job is reused,
// while the sink, the statistics and the context are shared by all rounds. The sink adds up the
// infected records, and main compares that sum with the number of rounds before it prints, so a
// sample that goes undetected gives an error instead of a time.
class CountingSink : public CCallback {
 public:
  void OnScanned(const ScanRecord& record, const ScanStats&) override { found += record.infected ? 1 : 0; }
  int found = 0;
};

// Sorts its own copy and picks the entry nearest to the rank, without interpolating: of 10 values,
// p50 gives 5.0 and so index 5, p99 gives 9.41 and so index 9. Needs at least one value, since
// size() - 1 would wrap around on none.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  size_t index = static_cast<size_t>(p / 100 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

constexpr handset::CommandSyntax kSyntax = {
    .name = "bubble_floor",
    .synopsis = "DATABASE_FOLDER FILE COUNT",
    .summary = "Loads the databases of DATABASE_FOLDER and scans FILE, COUNT times in one process,\n"
               "the floor of bench/bubble-bench.sh; prints the 50th and 99th percentile in ms.",
    .options = {},
    .minOperands = 3,
    .maxOperands = 3,
};

}  // namespace

int main(int argc, char** argv) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  const auto counted = handset::ParseCount(args.operands[2], 1000000);
  // Zero is refused too, which guarantees Percentile at least one time.
  if (!counted || *counted == 0) return handset::CommandLineError(kSyntax, "COUNT is a number from 1 to 1000000");
  const std::u16string folder = handset::Utf8ToUtf16(args.operands[0] + "/");
  const std::u16string file = handset::Utf8ToUtf16(args.operands[1]);
  const int count = static_cast<int>(*counted);
  CountingSink sink;
  ScanStats stats;
  ScanContext context;
  // The context holds plain pointers, so the sink and the statistics must outlive its use in the
  // loop.
  context.sink = &sink;
  context.stats = &stats;
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    auto start = std::chrono::steady_clock::now();
    ScanJob job;
    job.SetContext(&context);
    if (!job.LoadDatabases(folder)) {
      std::fprintf(stderr, "bubble_floor: the databases do not load\n");
      return 1;
    }
    job.ScanObject(file, ScanTarget::kFile, 0);
    // Taken while the job still exists, so its destruction at the end of the round is not part of
    // the time.
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Extra infected records fail the run just as missing ones do: for 100 rounds, a sum of 99 or
  // 101 prints no percentiles.
  if (sink.found != count) {
    std::fprintf(stderr, "bubble_floor: the sample was found %d times of %d\n", sink.found, count);
    return 1;
  }
  std::printf("files %d  p50 %.2f ms  p99 %.2f ms\n", count, Percentile(times, 50), Percentile(times, 99));
  return 0;
}
