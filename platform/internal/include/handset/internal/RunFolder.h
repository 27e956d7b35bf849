// The folder of a device's run-time state (process table, lock files, sockets).
#pragma once
#include <filesystem>
#include <optional>

#pragma GCC visibility push(default)

namespace handset {

// The current device's run/ folder, or outside a device a private per-user folder in the
// host's temporary folder. Created with mode 0700 when missing; nullopt (last error set)
// when it cannot be made or a per-user folder is not safely ours.
std::optional<std::filesystem::path> RunFolder();

}  // namespace handset

#pragma GCC visibility pop
