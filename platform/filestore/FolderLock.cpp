// The lock of a folder that writers of one of its files take in turn: an exclusive flock
// on the folder itself, so no file of its own appears in the folder and the lock vanishes
// with the process that held it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "HostErrors.h"
#include "PathResolver.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostCalls.h"

namespace handset {

FolderLock::FolderLock(int descriptor) : descriptor_(descriptor) {}

FolderLock::~FolderLock() {
  if (descriptor_ >= 0) host::Close(descriptor_);  // closing the last descriptor drops the flock
}

std::unique_ptr<FolderLock> FolderLock::Acquire(std::u16string_view folder, uint32_t timeoutMs) {
  auto resolved = filestore::Resolve(folder, filestore::LastLink::kFollow);
  if (!resolved) return nullptr;
  const int fd = host::Open(resolved->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : filestore::ErrnoToError(errno));
    return nullptr;
  }
  std::unique_ptr<FolderLock> lock(new FolderLock(fd));
  if (faults::ShouldFail(faults::HostCall::kFolderLock)) {
    SetLastError(kErrorTimeout);
    return nullptr;
  }
  // Polled rather than blocked on, so the wait is bounded: a holder that hangs costs the
  // others their write, never their thread. The pause stays short, so a waiter is not
  // starved by holders that take the lock again and again while it sleeps.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      SetLastError(filestore::ErrnoToError(errno));
      return nullptr;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      SetLastError(kErrorTimeout);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return lock;
}

}  // namespace handset
