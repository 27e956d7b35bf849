// Local date and time of the handset, and a millisecond tick counter.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)

namespace handset {

struct LocalTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;        // 1..31
  uint16_t hour;       // 0..23
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

LocalTime GetLocalTime();
// The host's clock as a file time: 100-ns intervals since 1 January 1601 (UTC), the unit
// of the store's file times. Not sped up (see ClockSpeedup).
uint64_t GetSystemTimeAsFileTime();
// Milliseconds since an arbitrary start, wrapping at 2^32. A test may drive it
// (handset/DrivenClock.h).
uint32_t GetTickCount();

// How many times faster than the host's the handset's clock runs: 1, unless a test set
// HANDSET_CLOCK_SPEEDUP=N (1 to 1000) for the device's programs. Sleep then sleeps 1/N of
// the time asked and the tick counter counts N milliseconds per host millisecond, so a
// wait of minutes takes seconds. Waits with a time-out and timers are not changed.
uint32_t ClockSpeedup();

}  // namespace handset

#pragma GCC visibility pop
