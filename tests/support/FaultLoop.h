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

// Runs body(n) with the n-th call of `call` failing, for n = 1, 2, ..., until a run makes
// no failing call; that last run is the one where every call succeeded. Returns how many
// runs met a failure. limit guards against a body whose calls never end.
inline uint32_t FailEachCallInTurn(faults::HostCall call, const std::function<void(uint32_t n)>& body,
                                   uint32_t limit = 1000) {
  for (uint32_t n = 1; n <= limit; ++n) {
    faults::Reset();
    faults::FailAfter(call, n - 1);
    body(n);
    const bool hit = faults::InjectedFailures() > 0;
    faults::Reset();
    if (!hit || ::testing::Test::HasFatalFailure()) return n - 1;
  }
  ADD_FAILURE() << "the body still made failing calls after " << limit << " runs";
  return limit;
}

}  // namespace handset::testing
