// Buffered byte streams over the host's stdio, opened by device path and mode string.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "HostErrors.h"
#include "PathResolver.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"

namespace handset {

using faults::HostCall;
using faults::ShouldFail;

struct Stream::Impl {
  FILE* file = nullptr;
  bool written = false;
};

namespace {

// Accepts the stream library's mode strings: r, w or a, then any of "+", "b", "t" once
// each. Text mode changes nothing: every stream is byte-exact.
bool HostMode(std::u16string_view mode, std::string& out) {
  if (mode.empty() || mode.size() > 3) return false;
  char first = static_cast<char>(mode[0]);
  if (mode[0] > 0x7F || (first != 'r' && first != 'w' && first != 'a')) return false;
  bool plus = false, b = false, t = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    char16_t c = mode[i];
    bool* flag = c == u'+' ? &plus : c == u'b' ? &b : c == u't' ? &t : nullptr;
    if (flag == nullptr || *flag) return false;
    *flag = true;
  }
  if (b && t) return false;
  out = std::string(1, first) + (plus ? "+" : "");
  return true;
}

}  // namespace

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::~Stream() { Close(); }

std::unique_ptr<Stream> Stream::Open(std::u16string_view path, std::u16string_view mode) {
  std::string hostMode;
  if (!HostMode(mode, hostMode)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto resolved = filestore::Resolve(path, filestore::LastLink::Follow);
  if (!resolved) return nullptr;
  if (ShouldFail(HostCall::FileOpen)) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  // Opened without waiting (a FIFO would block the open for ever), then refused unless
  // it is a regular file: a folder opens for reading on the host, the handset refuses it.
  const bool plus = hostMode.size() > 1;
  int flags = (plus ? O_RDWR : hostMode[0] == 'r' ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NONBLOCK;
  if (hostMode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  if (hostMode[0] == 'a') flags |= O_CREAT | O_APPEND;
  int fd = ::open(resolved->host.c_str(), flags, 0666);
  if (fd < 0) {
    SetLastError(errno == ENXIO ? kErrorAccessDenied : filestore::ErrnoToError(errno));
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, hostMode.c_str());
  if (f == nullptr) {
    SetLastError(filestore::ErrnoToError(errno));
    ::close(fd);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->file = f;
  return std::unique_ptr<Stream>(new Stream(std::move(impl)));
}

size_t Stream::Read(void* buffer, size_t size, size_t count) {
  if (!impl_->file || buffer == nullptr || size == 0) return 0;
  if (ShouldFail(HostCall::FileRead)) return 0;
  return std::fread(buffer, size, count, impl_->file);
}

size_t Stream::Write(const void* buffer, size_t size, size_t count) {
  if (!impl_->file || buffer == nullptr || size == 0) return 0;
  impl_->written = true;
  if (ShouldFail(HostCall::FileWrite)) return 0;
  return std::fwrite(buffer, size, count, impl_->file);
}

bool Stream::Seek(int32_t offset, int origin) {
  if (!impl_->file) return false;
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0) return false;
  return std::fseek(impl_->file, offset, whence) == 0;
}

int32_t Stream::Tell() {
  if (!impl_->file) return 0;
  long pos = std::ftell(impl_->file);
  if (pos < 0) return -1;
  return pos > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : static_cast<int32_t>(pos);
}

bool Stream::Flush() { return impl_->file && std::fflush(impl_->file) == 0; }
bool Stream::IsEof() { return !impl_->file || std::feof(impl_->file) != 0; }
int Stream::GetError() { return impl_->file ? std::ferror(impl_->file) : -1; }
int Stream::GetChar() { return impl_->file ? std::fgetc(impl_->file) : -1; }

int Stream::PutChar(int c) {
  if (!impl_->file) return -1;
  impl_->written = true;
  if (ShouldFail(HostCall::FileWrite)) return -1;
  int r = std::fputc(c, impl_->file);
  return r == EOF ? -1 : r;
}

bool Stream::Close() {
  if (!impl_->file) return true;
  bool failInjected = impl_->written && ShouldFail(HostCall::FileClose);
  bool ok = std::fclose(impl_->file) == 0;
  impl_->file = nullptr;
  return ok && !failInjected;
}

}  // namespace handset
