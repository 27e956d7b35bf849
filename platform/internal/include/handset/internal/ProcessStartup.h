// The start and end of a device program, as the start-up code's main() runs them.
#pragma once
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace handset {

// Takes the program's image path and command line from what its creator passed (or
// from the host when it was started some other way) and, when it runs from the store of
// a device, registers the process in the device's process table. Returns the command line.
std::u16string StartProgram(int argc, char** argv);
// Records the program's exit code in the process table for waiters.
void FinishProgram(uint32_t exitCode);

}  // namespace handset

#pragma GCC visibility pop
