// Named places in the platform's code where a test steps in: to run something of its own
// at the exact moment another step is about to begin (another process's change, in the
// middle of this one), or to end the process there as a crash would.
#pragma once
#include <cstdint>
#include <functional>

#pragma GCC visibility push(default)

namespace handset::faults {

enum class Point : uint32_t {
  kStoreCopyMessages,    // a message store folder is about to copy or move messages
  kStoreDeleteMessages,  // ... to delete messages
  kStoreDeleteFolder,    // ... to delete one of its subfolders
  kInstallerChange,      // the installer is about to make one change it has journalled
  kCount
};

// Runs `action` once, the next time this process reaches `point` (on the thread that
// reaches it, before the step begins); an empty action clears what was set.
void AtPoint(Point point, std::function<void()> action);

// Used by the platform where a point is: runs the action set for it. When the environment
// variable HANDSET_KILL_AT holds "NAME:N" (for instance "installer-change:40"), the
// process kills itself with SIGKILL when it reaches the point NAME for the N-th time, so
// a test can end another process at a chosen step rather than after a guessed time.
void Reached(Point point);

}  // namespace handset::faults

#pragma GCC visibility pop
