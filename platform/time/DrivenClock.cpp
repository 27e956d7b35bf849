// The clock a test drives: the time it stands at, the waits it was asked for and the
// threads asleep on it.
#include "handset/DrivenClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace handset::clock {

namespace {
std::mutex lock;
std::condition_variable changed;
// Read first without the lock, so a call with no driven clock costs one atomic load, then again
// under it, because the clock may end between the two reads.
std::atomic<bool> driven{false};
DrivenClock::Sleeps mode = DrivenClock::Sleeps::kReturnAtOnce;
uint32_t ticks = 0;      // what GetTickCount reads, wrapping
uint64_t elapsed = 0;    // the same, not wrapping: the end of a sleep is measured on it
uint64_t generation = 0;  // which clock a sleeper sleeps on
size_t asleep = 0;
std::vector<uint32_t> waits;

// The unused parameter makes a caller show that it holds the lock. The tick count wraps at 32
// bits: 0xFFFFFFF0 moved on by 32 reads 0x10, while the elapsed time keeps growing.
void MoveOn(std::unique_lock<std::mutex>&, uint32_t milliseconds) {
  ticks += milliseconds;
  elapsed += milliseconds;
  changed.notify_all();
}
}  // namespace

DrivenClock::DrivenClock(uint32_t start, Sleeps sleeps) {
  std::lock_guard hold(lock);
  if (driven.exchange(true)) {
    std::fprintf(stderr, "a driven clock is made while another one lives\n");
    std::abort();
  }
  mode = sleeps;
  ticks = start;
  elapsed = 0;
  ++generation;
  waits.clear();
}

DrivenClock::~DrivenClock() {
  std::unique_lock hold(lock);
  driven = false;
  // The new generation ends every sleep whatever time is left on it. The wait then gives up the
  // lock so the sleepers can leave, and destruction finishes only once none is counted asleep.
  ++generation;
  changed.notify_all();
  changed.wait(hold, [] { return asleep == 0; });
  waits.clear();
}

void DrivenClock::Advance(uint32_t milliseconds) {
  std::unique_lock hold(lock);
  MoveOn(hold, milliseconds);
}

std::vector<uint32_t> DrivenClock::Waits() const {
  std::lock_guard hold(lock);
  return waits;
}

// The count covers all waits recorded since the clock was made, not just the threads now asleep.
// When sleeps return at once nobody is ever counted asleep, so this runs into the timeout and
// returns false.
bool DrivenClock::AwaitSleeps(size_t count, uint32_t timeoutMs) const {
  std::unique_lock hold(lock);
  return changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                          [&] { return waits.size() >= count && asleep > 0; });
}

bool SleepOnDrivenClock(uint32_t milliseconds) {
  if (!driven.load()) return false;
  std::unique_lock hold(lock);
  if (!driven) return false;
  waits.push_back(milliseconds);
  if (mode == DrivenClock::Sleeps::kReturnAtOnce) {
    MoveOn(hold, milliseconds);
    return true;
  }
  // Measured on the time that does not wrap, so a sleep across the wrap of the tick count still
  // ends correctly. A sleep of 0 is over at once.
  const uint64_t end = elapsed + milliseconds;
  const uint64_t mine = generation;
  ++asleep;
  // Wakes a test waiting in AwaitSleeps; the notification after the wait is the one the destructor
  // needs to see the count fall.
  changed.notify_all();
  changed.wait(hold, [&] { return elapsed >= end || generation != mine; });
  --asleep;
  changed.notify_all();
  return true;
}

void WaitedOnHost(uint32_t milliseconds) {
  if (!driven.load()) return;
  std::unique_lock hold(lock);
  if (!driven) return;
  waits.push_back(milliseconds);
  if (mode == DrivenClock::Sleeps::kReturnAtOnce) MoveOn(hold, milliseconds);
}

bool DrivenTickCount(uint32_t& out) {
  if (!driven.load()) return false;
  std::lock_guard hold(lock);
  if (!driven) return false;
  out = ticks;
  return true;
}

uint64_t TimeoutClock() {
  if (driven.load()) {
    std::lock_guard hold(lock);
    if (driven) return elapsed;
  }
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace handset::clock
