// Debug output: appended to the device's run/debug.log, or standard error outside a device.
#include "handset/Debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "handset/Text.h"
#include "handset/internal/DebugFolder.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {
std::mutex debugLock;
std::atomic<DebugFolderQuery> folderQuery{nullptr};
}  // namespace

void SetDebugFolderQuery(DebugFolderQuery query) { folderQuery = query; }

void DebugOutputAnsi(std::string_view text) {
  std::lock_guard lock(debugLock);
  DebugFolderQuery query = folderQuery.load();
  const std::filesystem::path folder = query != nullptr ? query() : std::filesystem::path();
  if (folder.empty()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  // One append per call: lines of several processes interleave whole, never mixed. The
  // file is its owner's alone, as every file of the device, whatever the umask.
  int fd = host::Open((folder / "debug.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  host::WriteAll(fd, text.data(), text.size());
  host::Close(fd);
}

void DebugOutput(std::u16string_view text) { DebugOutputAnsi(Utf16ToUtf8(text)); }

}  // namespace handset
