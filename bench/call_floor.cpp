// The floor of bench/call-bench.sh: the block list's load and the caller comparison, in
// one process, as the service does them for every call; prints p50 and p99 in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BlockList.h"
#include "CallerMatch.h"
#include "handset/Text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: call_floor LIST CALLER COUNT\n");
    return 2;
  }
  const std::u16string path = handset::Utf8ToUtf16(argv[1]);
  const std::u16string caller = handset::Utf8ToUtf16(argv[2]);
  const int count = std::atoi(argv[3]);
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    auto start = std::chrono::steady_clock::now();
    BlockList list;
    if (!list.LoadBlackList(path) || !MatchCallerWith(list, caller, kDefaultCompareChars)) {
      std::fprintf(stderr, "call_floor: the list does not match the caller\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("p50 %.3f ms, p99 %.3f ms\n", times[times.size() / 2], times[times.size() * 99 / 100 - 1]);
  return 0;
}
