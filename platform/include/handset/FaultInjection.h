// Makes chosen host calls of the platform fail on demand, so tests can prove that a
// failing open, write, rename or registry write loses nothing.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)

namespace handset::faults {

enum class HostCall : uint32_t {
  kFileOpen,
  kFileRead,
  kFileWrite,
  kFileClose,   // the close of a stream that was written (its final flush)
  kFileRename,  // the rename that completes an atomic write or copy
  kFileDelete,
  kRegistryWrite,
  kProcessCreate,  // the host's start of a device program
  kCount
};

// The call after `skip` further successful calls fails, and so do the `failures` - 1
// calls after it. Process-wide; Reset clears every plan.
void FailAfter(HostCall call, uint32_t skip = 0, uint32_t failures = 1);
void Reset();
// How many calls failed by plan since the last Reset, for a test to tell whether a
// plan was met at all.
uint32_t InjectedFailures();
// Used by the platform at each host call: true when this call must fail.
bool ShouldFail(HostCall call);

}  // namespace handset::faults

#pragma GCC visibility pop
