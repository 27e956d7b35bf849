// A clock that a test drives, so that a schedule of waits is checked without waiting it out.
#pragma once
#include <cstdint>
#include <vector>

#pragma GCC visibility push(default)

namespace handset::clock {

// While a DrivenClock lives, the process's tick counter (GetTickCount) and the clock of the
// platform's own time-outs move only as driven: a Sleep returns at once and moves the clock
// on by the time asked, a bounded wait of the platform on the host (a socket) counts as
// the whole time it was bounded by, and Advance moves the clock on. The waits are kept in
// the order they were asked for, so a test checks the schedule instead of timing it.
// Waits on objects, message time-outs and timers keep the host's clock. One at a time.
class DrivenClock {
 public:
  explicit DrivenClock(uint32_t start = 0);
  ~DrivenClock();
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;

  void Advance(uint32_t milliseconds);
  // The sleeps and waits asked for since the clock was made, in milliseconds, in order.
  std::vector<uint32_t> Waits() const;
};

// Used by the platform. Sleep: true when a driven clock took the sleep (and moved on by it).
bool SleepOnDrivenClock(uint32_t milliseconds);
// After a wait of at most `milliseconds` on the host: a driven clock moves on by all of it.
void WaitedOnHost(uint32_t milliseconds);
// The tick count of a driven clock, when one lives.
bool DrivenTickCount(uint32_t& now);
// Milliseconds for the platform's own time-outs: the host's steady clock, never sped up,
// or the time of a driven clock.
uint64_t TimeoutClock();

}  // namespace handset::clock

#pragma GCC visibility pop
