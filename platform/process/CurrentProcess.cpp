// The calling process's id.
#include <unistd.h>

#include "handset/Process.h"

namespace handset {

ProcessId CurrentProcessId() { return static_cast<ProcessId>(getpid()); }

}  // namespace handset
