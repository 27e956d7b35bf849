// The closing line of the call and SMS floors: the 50th and 99th percentile of their times,
// counted as bench/radio_timing.py counts the runs they stand beside.
#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>

// Prints "p50 N ms, p99 N ms" of `times` (ms, at least one) with `decimals` places: the
// middle entry and the entry at 99 % of the count (the first with fewer than two).
inline void PrintFloorPercentiles(std::vector<double> times, int decimals) {
  std::sort(times.begin(), times.end());
  const size_t p99 = std::max<size_t>(times.size() * 99 / 100, 1) - 1;
  std::printf("p50 %.*f ms, p99 %.*f ms\n", decimals, times[times.size() / 2], decimals, times[p99]);
}
