// The handset's debug output: one line sink that programs write diagnostics to.
#pragma once
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

// Written to the device's run/debug.log (or standard error outside a device).
void DebugOutput(std::u16string_view text);
void DebugOutputAnsi(std::string_view text);

}  // namespace handset

#pragma GCC visibility pop
