// Opening package files beneath their folder: openat2 with RESOLVE_BENEATH, which follows
// a link only while it stays inside; where the host lacks it, each name is opened with
// O_NOFOLLOW, so that no link is followed at all.
#include "PackageFolder.h"
#include "handset/internal/HostCalls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace handset::installer {

namespace {

// The file's descriptor, or -1 with errno set. A FIFO or device is opened without waiting
// for a writer (O_NONBLOCK) and refused afterwards by its type.
int OpenBeneath(int dirFd, const std::string& relative) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  static bool noOpenat2 = false;
  if (!noOpenat2) {
    open_how how{};
    how.flags = kFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    noOpenat2 = true;
  }
  // Name by name; ".." and empty names never come here (the manifest refuses them).
  int at = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  size_t from = 0;
  while (at >= 0) {
    size_t to = relative.find('/', from);
    bool last = to == std::string::npos;
    std::string name = relative.substr(from, last ? std::string::npos : to - from);
    if (name.empty() || name == "..") {
      host::Close(at);
      errno = EXDEV;
      return -1;
    }
    int next = host::OpenAt(at, name.c_str(), (last ? kFlags : O_RDONLY | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW);
    int saved = errno;
    // A link, followed by nothing here, counts as leading outside.
    struct stat st {};
    if (next < 0 && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) saved = EXDEV;
    host::Close(at);
    errno = saved;
    if (next < 0 || last) return next;
    at = next;
    from = to + 1;
  }
  return -1;
}

}  // namespace

PackageFile::PackageFile(PackageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), executable_(other.executable_) {}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) host::Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    executable_ = other.executable_;
  }
  return *this;
}

PackageFile::~PackageFile() {
  if (fd_ >= 0) host::Close(fd_);
}

ssize_t PackageFile::Read(void* buffer, size_t size) {
  for (;;) {
    ssize_t n = host::Read(fd_, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::optional<PackageFolder> PackageFolder::Open(const std::filesystem::path& dir) {
  int fd = host::Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return PackageFolder(fd);
}

PackageFolder::PackageFolder(PackageFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PackageFolder& PackageFolder::operator=(PackageFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) host::Close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

PackageFolder::~PackageFolder() {
  if (fd_ >= 0) host::Close(fd_);
}

PackageFile PackageFolder::OpenFile(std::string_view relative, Refusal& refusal) const {
  int fd = OpenBeneath(fd_, std::string(relative));
  if (fd < 0) {
    refusal = errno == ENOENT ? Refusal::kMissing : errno == EXDEV || errno == ELOOP ? Refusal::kOutside
                                                                                    : Refusal::kUnreadable;
    return PackageFile();
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    host::Close(fd);
    refusal = Refusal::kNotRegular;
    return PackageFile();
  }
  // Reads block again: a regular file never waits.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  refusal = Refusal::kNone;
  return PackageFile(fd, (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0);
}

std::optional<std::string> PackageFolder::ReadSmallFile(std::string_view relative, size_t limit,
                                                        Refusal& refusal) const {
  PackageFile file = OpenFile(relative, refusal);
  if (!file.IsOpen()) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) {
      refusal = Refusal::kUnreadable;
      return std::nullopt;
    }
    if (text.size() + static_cast<size_t>(n) > limit) {
      refusal = Refusal::kTooLarge;
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

const char* PackageFolder::Describe(Refusal refusal) {
  switch (refusal) {
    case Refusal::kNone: return "can be read";
    case Refusal::kMissing: return "is missing";
    case Refusal::kOutside: return "leads out of the package folder (a link)";
    case Refusal::kNotRegular: return "is no regular file";
    case Refusal::kUnreadable: return "cannot be read";
    case Refusal::kTooLarge: return "is too large";
  }
  return "cannot be read";
}

}  // namespace handset::installer
