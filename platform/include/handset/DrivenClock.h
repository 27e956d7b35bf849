// A clock that a test drives, so that a schedule of waits is checked without waiting it out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#pragma GCC visibility push(default)

namespace handset::clock {

// While a DrivenClock lives, the process's tick counter (GetTickCount) and the clock of the
// platform's own time-outs move only as driven: by Advance, and by the handset's Sleep and
// the platform's bounded waits on the host (a socket) as chosen below. The waits are kept
// in the order they were asked for, so a test checks the schedule instead of timing it.
// Waits on objects, message time-outs and timers keep the host's clock. One at a time.
class DrivenClock {
 public:
  enum class Sleeps {
    // A Sleep returns at once and moves the clock on by the time asked; so does a bounded
    // wait on the host, by its bound.
    kReturnAtOnce,
    // A Sleep waits until Advance has moved the clock to its end, so a test can see a
    // thread asleep and choose when it wakes; a wait on the host does not move the clock.
    kUntilAdvanced,
  };

  explicit DrivenClock(uint32_t start = 0, Sleeps sleeps = Sleeps::kReturnAtOnce);
  // Wakes every thread asleep on the clock.
  ~DrivenClock();
  DrivenClock(const DrivenClock&) = delete;
  DrivenClock& operator=(const DrivenClock&) = delete;

  void Advance(uint32_t milliseconds);
  // The sleeps and waits asked for since the clock was made, in milliseconds, in order.
  std::vector<uint32_t> Waits() const;
  // With kUntilAdvanced: waits, up to `timeoutMs` of the host's clock, until at least
  // `count` sleeps have begun on this clock and a thread is asleep on it. False when that
  // does not happen in time.
  bool AwaitSleeps(size_t count, uint32_t timeoutMs) const;
};

// Used by the platform. Sleep: true when a driven clock took the sleep.
bool SleepOnDrivenClock(uint32_t milliseconds);
// After a wait of at most `milliseconds` on the host.
void WaitedOnHost(uint32_t milliseconds);
// The tick count of a driven clock, when one lives.
bool DrivenTickCount(uint32_t& now);
// Milliseconds for the platform's own time-outs: the host's steady clock, never sped up,
// or the time of a driven clock.
uint64_t TimeoutClock();

}  // namespace handset::clock

#pragma GCC visibility pop
