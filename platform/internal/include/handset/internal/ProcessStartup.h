// The start and end of a device program, as the start-up code's main() runs them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#pragma GCC visibility push(default)

namespace handset {

// A device program started by hand on the host, from a folder outside any device's store
// (build/bin), would act on no device: it answers --help and -h with its usage on standard
// output (0), anything else with its usage or the unknown option on standard error (2), and
// does not start. None when the platform started it or it runs from a device's store.
std::optional<int> AnswerHostStart(int argc, char** argv);
// Takes the program's image path and command line from what its creator passed (or
// from the host when it was started some other way) and, when it runs from the store of
// a device, registers the process in the device's process table. Returns the command line.
std::u16string StartProgram(int argc, char** argv);
// Records the program's exit code in the process table for waiters.
void FinishProgram(uint32_t exitCode);

}  // namespace handset

#pragma GCC visibility pop
