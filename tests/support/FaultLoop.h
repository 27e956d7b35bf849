// Fault simulation for tests: the body runs again and again with the first, the second,
// the third ... call of one kind of host call failing, until a run meets no failure.
// The body must hold its promise whether the operation failed or not (nothing lost,
// nothing torn), so each of its host calls is proven to fail cleanly.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "handset/FaultInjection.h"

namespace handset::testing {

// The kind's name in the loop's messages.
using faults::HostCallName;

// Runs body(n) with the n-th call of `call` failing, for n = 1, 2, ..., until a run makes
// no failing call; that last run is the one where every call succeeded. Returns how many
// runs met a failure, which is how many calls of the kind the body makes: a caller checks
// it against the number it expects, so a body that stopped making a call is caught.
// Whether a run met its failure is told by the count since the process started, which the
// body cannot clear; a body that needs sound calls for its own set-up or checks holds a
// faults::Pause instead of resetting the plan. The test fails when not even the first
// run met a failure (the body never makes a call of that kind, so nothing was proven),
// and when the body still met failures after `limit` runs.
[[nodiscard]] inline uint32_t FailEachCallInTurn(faults::HostCall call, const std::function<void(uint32_t n)>& body,
                                                 uint32_t limit = 1000) {
  for (uint32_t n = 1; n <= limit; ++n) {
    faults::Reset();
    faults::FailAfter(call, n - 1);
    const uint32_t before = faults::InjectedFailuresSinceStart(call);
    body(n);
    const bool hit = faults::InjectedFailuresSinceStart(call) != before;
    faults::Reset();
    if (::testing::Test::HasFatalFailure()) return n - 1;
    if (!hit) {
      if (n == 1) ADD_FAILURE() << "no run met a failing " << HostCallName(call) << ": the body makes no such call";
      return n - 1;
    }
  }
  ADD_FAILURE() << "the body still met failing " << HostCallName(call) << " calls after " << limit << " runs";
  return limit;
}

}  // namespace handset::testing
