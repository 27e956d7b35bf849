// Where debug output goes: the core writes it, the device layer knows the folder. The
// core asks through this hook, so it does not depend on the device.
#pragma once
#include <filesystem>

#pragma GCC visibility push(default)

namespace handset {

// The folder for "debug.log", or an empty path for standard error (no device).
using DebugFolderQuery = std::filesystem::path (*)();
// Set once by the device layer when the core library is loaded.
void SetDebugFolderQuery(DebugFolderQuery query);

}  // namespace handset

#pragma GCC visibility pop
