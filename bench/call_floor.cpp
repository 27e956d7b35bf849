// The floor of bench/call-bench.sh: the block list's load and the caller comparison, in
// one process, as the service does them for every call; prints p50 and p99 in ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BlockList.h"
#include "CallerMatch.h"
#include "FloorTimes.h"
#include "handset/Text.h"
#include "handset/CommandLine.h"

namespace {

// main indexes operands 0 to 2 with no length check of its own, so it relies on both operand
// limits staying at 3.
constexpr handset::CommandSyntax kSyntax = {
    .name = "call_floor",
    .synopsis = "LIST CALLER COUNT",
    .summary = "Loads the block list LIST and compares CALLER with it, COUNT times in one process,\n"
               "the floor of bench/call-bench.sh; prints the 50th and 99th percentile in ms.",
    .options = {},
    .minOperands = 3,
    .maxOperands = 3,
};

}  // namespace

int main(int argc, char** argv) {
  handset::CommandLineArguments args = handset::ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  // The upper bound also keeps the cast to int below lossless. Text that is not a count and a
  // count of 0 both end here.
  const auto counted = handset::ParseCount(args.operands[2], 1000000);
  if (!counted || *counted == 0) return handset::CommandLineError(kSyntax, "COUNT is a number from 1 to 1000000");
  const std::u16string path = handset::Utf8ToUtf16(args.operands[0]);
  const std::u16string caller = handset::Utf8ToUtf16(args.operands[1]);
  const int count = static_cast<int>(*counted);
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    auto start = std::chrono::steady_clock::now();
    // A new list in each round makes every sample pay for the load. It is destroyed after the
    // clock has been read, so that cost is left out.
    BlockList list;
    // A list that loads but does not match the caller ends the run as well, before any percentile
    // is printed.
    if (!list.LoadBlackList(path) || !MatchCallerWith(list, caller, kDefaultCompareChars)) {
      std::fprintf(stderr, "call_floor: the list does not match the caller\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  PrintFloorPercentiles(times, 3);
  return 0;
}
