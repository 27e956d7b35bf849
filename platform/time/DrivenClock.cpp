// The clock a test drives: the time it stands at and the waits it was asked for.
#include "handset/DrivenClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace handset::clock {

namespace {
std::mutex lock;
std::atomic<bool> driven{false};
uint32_t now = 0;
std::vector<uint32_t> waits;

void MoveOn(uint32_t milliseconds, bool record) {
  std::lock_guard hold(lock);
  now += milliseconds;
  if (record) waits.push_back(milliseconds);
}
}  // namespace

DrivenClock::DrivenClock(uint32_t start) {
  std::lock_guard hold(lock);
  if (driven.exchange(true)) {
    std::fprintf(stderr, "a driven clock is made while another one lives\n");
    std::abort();
  }
  now = start;
  waits.clear();
}

DrivenClock::~DrivenClock() {
  std::lock_guard hold(lock);
  driven = false;
  waits.clear();
}

void DrivenClock::Advance(uint32_t milliseconds) { MoveOn(milliseconds, false); }

std::vector<uint32_t> DrivenClock::Waits() const {
  std::lock_guard hold(lock);
  return waits;
}

bool SleepOnDrivenClock(uint32_t milliseconds) {
  if (!driven.load()) return false;
  MoveOn(milliseconds, true);
  return true;
}

void WaitedOnHost(uint32_t milliseconds) {
  if (driven.load()) MoveOn(milliseconds, true);
}

bool DrivenTickCount(uint32_t& out) {
  if (!driven.load()) return false;
  std::lock_guard hold(lock);
  out = now;
  return true;
}

uint64_t TimeoutClock() {
  uint32_t ticks = 0;
  if (DrivenTickCount(ticks)) return ticks;
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace handset::clock
