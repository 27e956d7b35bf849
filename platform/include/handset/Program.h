// The entry of a device program. The platform's start-up code registers the process with
// its device, then calls ProgramMain; its result is the process's exit code.
#pragma once
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {
struct ModuleTag;
using ModuleHandle = ModuleTag*;
constexpr int kShowNormal = 1;
}  // namespace handset

// Defined by each program. commandLine is the text after the program name.
int ProgramMain(handset::ModuleHandle instance, std::u16string_view commandLine, int showCommand);

#pragma GCC visibility pop
