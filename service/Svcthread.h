// The service thread: waits for the shell's task bar, runs the start sequence, then its
// message loop until the stop message, and stops.
#pragma once
#include <cstdint>

// The thread routine; its argument is unused (the thread's handle is in the module).
uint32_t Svcthread(void* argument);

// The wait for the shell: looks for the task bar, then sleeps 5000 ms, until a look-up
// found it. `found` is the look-up. False when the stop message arrived meanwhile (it
// stays in the queue).
using TaskBarLookup = bool (*)();
bool WaitForTaskBar(TaskBarLookup found);
// The look-up of the handset's task bar: "MSStart" on a Smartphone, "HHTaskBar" otherwise.
bool TaskBarShows();
