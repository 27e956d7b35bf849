// Fault plans for host calls: which call of a kind fails, and how many after it.
#include "handset/FaultInjection.h"

#include <array>
#include <atomic>
#include <iterator>
#include <mutex>

namespace handset::faults {

namespace {
// While armed, the first skip calls go through and the next failures calls fail; then the plan
// disarms itself.
struct Plan {
  bool armed = false;
  uint32_t skip = 0;
  uint32_t failures = 0;
};
std::mutex planLock;
std::array<Plan, static_cast<size_t>(HostCall::kCount)> plans;
// Lets ShouldFail return without the lock while nothing is planned. Only Reset clears it, so it
// stays true after a plan is spent.
std::atomic<bool> anyArmed{false};
uint32_t injected = 0;
std::array<uint32_t, static_cast<size_t>(HostCall::kCount)> injectedSinceStart{};
// A count and not a flag, so that pauses may nest or overlap between threads.
uint32_t pauses = 0;
}  // namespace

// Replaces the plan its kind had; zero failures leaves that kind disarmed.
void FailAfter(HostCall call, uint32_t skip, uint32_t failures) {
  std::lock_guard lock(planLock);
  plans[static_cast<size_t>(call)] = Plan{failures > 0, skip, failures};
  anyArmed = true;
}

// Leaves pauses alone, since a living Pause will still decrement it and would wrap a zeroed count.
void Reset() {
  std::lock_guard lock(planLock);
  plans.fill(Plan{});
  anyArmed = false;
  injected = 0;
}

uint32_t InjectedFailures() {
  std::lock_guard lock(planLock);
  return injected;
}

uint32_t InjectedFailuresSinceStart(HostCall call) {
  std::lock_guard lock(planLock);
  return injectedSinceStart[static_cast<size_t>(call)];
}

Pause::Pause() {
  std::lock_guard lock(planLock);
  ++pauses;
}

Pause::~Pause() {
  std::lock_guard lock(planLock);
  --pauses;
}

const char* HostCallName(HostCall call) {
  // The order has to be that of HostCall; the assertion below checks the number of names only.
  static constexpr const char* kNames[] = {
      "file open",    "file read",    "file write",   "file close",   "file rename",     "file delete",
      "registry write", "process create", "change queue read", "folder lock", "host open", "host read",  "host write",
      "host fsync",   "host close",   "host rename",  "host unlink",  "host mkdir",      "database open",
      "database step", "database exec", "socket connect", "socket listen", "socket accept", "socket send",
  };
  static_assert(std::size(kNames) == static_cast<size_t>(HostCall::kCount), "a name for every kind");
  const auto index = static_cast<size_t>(call);
  return index < std::size(kNames) ? kNames[index] : "host call";
}

bool ShouldFail(HostCall call) {
  if (!anyArmed.load(std::memory_order_relaxed)) return false;
  std::lock_guard lock(planLock);
  Plan& plan = plans[static_cast<size_t>(call)];
  // Tested before skip is touched, so paused calls use up nothing of the plan.
  if (!plan.armed || pauses > 0) return false;
  if (plan.skip > 0) {
    --plan.skip;
    return false;
  }
  // An armed plan has at least one failure left, so this cannot wrap. With skip 1 and failures 2,
  // four calls give false, true, true, false.
  if (--plan.failures == 0) plan.armed = false;
  ++injected;
  ++injectedSinceStart[static_cast<size_t>(call)];
  return true;
}

}  // namespace handset::faults
