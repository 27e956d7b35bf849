// Local date and time from the host clock, and the millisecond tick counter.
#include "handset/Time.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "handset/DrivenClock.h"

namespace handset {

LocalTime GetLocalTime() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Taken from the same reading as the seconds, so the two cannot disagree around a full second.
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // The C library counts years from 1900 and months from 0, so January 2024 arrives as 124 and 0
  // and leaves as 2024 and 1.
  return LocalTime{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                   static_cast<uint16_t>(tm.tm_wday), static_cast<uint16_t>(tm.tm_mday),
                   static_cast<uint16_t>(tm.tm_hour), static_cast<uint16_t>(tm.tm_min),
                   static_cast<uint16_t>(tm.tm_sec), static_cast<uint16_t>(ms)};
}

uint64_t GetSystemTimeAsFileTime() {
  using namespace std::chrono;
  // From the host's epoch (1970) to the file times' (1601), in their 100-ns unit.
  constexpr uint64_t kEpochOffset = 116444736000000000ull;
  auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kEpochOffset + static_cast<uint64_t>(since1970 / 100);
}

uint32_t ClockSpeedup() {
  // The environment is read on the first call only; a later change to the variable has no effect.
  static const uint32_t speedup = [] {
    const char* text = std::getenv("HANDSET_CLOCK_SPEEDUP");
    if (text == nullptr) return 1u;
    char* end = nullptr;
    unsigned long n = std::strtoul(text, &end, 10);
    // The whole text must be a number from 1 to 1000: "20" gives 20, while "20x", "0" and "1001"
    // all give 1.
    return end != text && *end == '\0' && n >= 1 && n <= 1000 ? static_cast<uint32_t>(n) : 1u;
  }();
  return speedup;
}

uint32_t GetTickCount() {
  uint32_t driven = 0;
  // Driven time is returned as it stands, without the speedup.
  if (clock::DrivenTickCount(driven)) return driven;
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Multiplied in 64 bits and then cut to 32, so the counter wraps after about 49.7 days at speed
  // 1 and after about 72 minutes at speed 1000.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms) * ClockSpeedup());
}

}  // namespace handset
