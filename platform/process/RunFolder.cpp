// Finding and creating the run-time folder of the current device.
#include "handset/internal/RunFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

// A folder only this user can enter: created 0700, and refused when it is a link or
// belongs to someone else (another user could otherwise plant lock files for us).
bool MakePrivateFolder(const std::filesystem::path& folder, bool mustBeOwnedByUs) {
  if (host::Mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  struct stat st;
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (mustBeOwnedByUs && st.st_uid != geteuid()) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if ((st.st_mode & 077) != 0 && st.st_uid == geteuid()) chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace

std::optional<std::filesystem::path> RunFolder() {
  if (Device* device = Device::Current()) {
    std::filesystem::path run = device->RunFolder();
    std::error_code ec;
    std::filesystem::create_directories(run.parent_path(), ec);
    if (!MakePrivateFolder(run, false)) return std::nullopt;
    return run;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
  std::filesystem::path run = base / ("handset-run-" + std::to_string(geteuid()));
  if (!MakePrivateFolder(run, true)) return std::nullopt;
  return run;
}

}  // namespace handset
