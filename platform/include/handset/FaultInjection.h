// Makes chosen host calls of the platform fail on demand, so tests can prove that a
// failing open, write, rename or registry write loses nothing.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)

namespace handset::faults {

enum class HostCall : uint32_t {
  // The file store's and the registry's operations, each failing as a whole.
  kFileOpen,
  kFileRead,
  kFileWrite,
  kFileClose,   // the close of a file that was written (its final flush)
  kFileRename,  // the rename that completes an atomic write or copy
  kFileDelete,
  kRegistryWrite,
  kProcessCreate,  // the host's start of a device program
  kChangeQueue,    // a read of the host's queue of file changes: it overflowed, so what it held is lost
  kFolderLock,     // the wait for a folder's lock: it ran out
  // The host's own calls, each an entry of the platform's one table of host calls: every
  // call of the kind fails as the host's call would, whichever part of the platform made
  // it. A failed close still releases its descriptor.
  kHostOpen,       // open, openat
  kHostRead,       // read, pread
  kHostWrite,      // write, pwrite
  kHostFsync,      // fsync
  kHostClose,      // close
  kHostRename,     // rename, renameat
  kHostUnlink,     // unlink, unlinkat, rmdir
  kHostMkdir,      // mkdir, mkdirat
  kSqlOpen,        // the open of a device database
  kSqlStep,        // a step of a prepared statement, a read or a write
  kSqlExec,        // a statement run whole: a set-up, a begin, a commit
  kSocketConnect,  // a connection to a run socket
  kSocketListen,   // the bind and listen of a run socket
  kSocketAccept,   // the accept of a connection
  kSocketSend,     // a send on a connection
  kCount
};

// The kind's name in a test's messages ("file open", "host rename").
const char* HostCallName(HostCall call);

// The call after `skip` further successful calls fails, and so do the `failures` - 1
// calls after it. Process-wide; Reset clears every plan.
void FailAfter(HostCall call, uint32_t skip = 0, uint32_t failures = 1);
void Reset();
// How many calls failed by plan since the last Reset, for a test to tell whether a
// plan was met at all.
uint32_t InjectedFailures();
// How many calls of one kind failed by plan since the process started. Reset leaves it as
// it is, so a fault loop can tell whether its body met the plan whatever the body did.
uint32_t InjectedFailuresSinceStart(HostCall call);

// While a Pause lives no plan fires and no call uses up a plan's skip, so a test's own
// set-up and checks between two faulty steps run on sound host calls and the plan
// still waits for the step it was made for. Process-wide; pauses may nest.
class Pause {
 public:
  Pause();
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
};
// Used by the platform at each host call: true when this call must fail.
bool ShouldFail(HostCall call);

}  // namespace handset::faults

#pragma GCC visibility pop
