// Buffered byte streams on a plain host descriptor, opened by device path and mode string.
//
// Each stream has its own small buffer and no lock shared with other streams, so streams
// opened and closed on many threads at once never wait for each other. The file's length
// is taken once at open and kept; a seek only moves the position; a read of a few bytes
// at an offset is one positioned read of those bytes, and the buffer reads ahead only for
// a read that continues where the last one ended.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "handset/internal/HostAttributes.h"
#include "FileIdentity.h"
#include "HostErrors.h"
#include "OpenFolder.h"
#include "PathResolver.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostCalls.h"

namespace handset {

using faults::HostCall;
using faults::ShouldFail;

namespace {

constexpr size_t kBufferSize = 4096;
// A stream that is only written gets a larger buffer: a file written in small pieces (a
// download in 1 KiB pieces) then reaches the host in few large writes.
constexpr size_t kWriteOnlyBufferSize = 65536;

struct HostMode {
  int flags = 0;
  bool read = false;
  bool write = false;
  bool append = false;
};

// Accepts the stream library's mode strings: r, w or a, then any of "+", "b", "t" once
// each. Text mode changes nothing: every stream is byte-exact.
bool ParseMode(std::u16string_view mode, HostMode& out) {
  if (mode.empty() || mode.size() > 3) return false;
  char16_t first = mode[0];
  if (first != u'r' && first != u'w' && first != u'a') return false;
  bool plus = false, b = false, t = false;
  for (size_t i = 1; i < mode.size(); ++i) {
    char16_t c = mode[i];
    bool* flag = c == u'+' ? &plus : c == u'b' ? &b : c == u't' ? &t : nullptr;
    if (flag == nullptr || *flag) return false;
    *flag = true;
  }
  if (b && t) return false;
  out.read = first == u'r' || plus;
  out.write = first != u'r' || plus;
  out.append = first == u'a';
  // Opened without waiting: a FIFO would block the open for ever. The flag stays on, as
  // it changes nothing for the regular files that are the only ones kept open.
  out.flags = (out.read && out.write ? O_RDWR : out.read ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NONBLOCK;
  if (first == u'w') out.flags |= O_CREAT | O_TRUNC;
  if (first == u'a') out.flags |= O_CREAT | O_APPEND;
  return true;
}

}  // namespace

struct Stream::Impl {
  int fd = -1;
  HostMode mode;
  int64_t length = 0;    // the file's length as this stream knows it
  int64_t position = 0;  // the logical position
  bool eof = false;
  bool error = false;
  bool written = false;

  // The buffer holds either bytes read ahead, [cacheStart, cacheStart + cacheLength), or
  // bytes written but not yet sent to the host, [pendingStart, pendingStart + pendingLength).
  std::unique_ptr<uint8_t[]> buffer;
  int64_t cacheStart = 0;
  size_t cacheLength = 0;
  int64_t pendingStart = 0;
  size_t pendingLength = 0;
  int64_t lastReadEnd = -1;  // where the last read from the host ended

  size_t Capacity() const { return mode.read ? kBufferSize : kWriteOnlyBufferSize; }

  bool EnsureBuffer() {
    if (!buffer) buffer.reset(new (std::nothrow) uint8_t[Capacity()]);
    return buffer != nullptr;
  }

  // Writes `size` bytes to the host at `at` (at the file's end for an appending stream);
  // the number written, short on an error (error set).
  size_t HostWrite(const uint8_t* in, size_t size, int64_t at) {
    size_t done = 0;
    while (done < size) {
      ssize_t n = mode.append ? host::Write(fd, in + done, size - done)
                              : host::Pwrite(fd, in + done, size - done, at + static_cast<int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }

  // Sends the pending bytes to the host; false (error set) when that fails.
  bool FlushPending() {
    bool ok = HostWrite(buffer.get(), pendingLength, pendingStart) == pendingLength;
    pendingLength = 0;
    return ok;
  }

  // Positioned read from the host into `out`; the number of bytes read, short at the end
  // of the file (end of file set) or on an error (error set).
  size_t HostRead(uint8_t* out, size_t size, int64_t at) {
    size_t done = 0;
    while (done < size) {
      ssize_t n = host::Pread(fd, out + done, size - done, at + static_cast<int64_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = true;
        break;
      }
      if (n == 0) {
        eof = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
    lastReadEnd = at + static_cast<int64_t>(done);
    return done;
  }

  size_t ReadBytes(uint8_t* out, size_t size) {
    if (pendingLength > 0 && !FlushPending()) return 0;
    size_t done = 0;
    // Bytes already read ahead.
    if (cacheLength > 0 && position >= cacheStart &&
        position < cacheStart + static_cast<int64_t>(cacheLength)) {
      size_t offset = static_cast<size_t>(position - cacheStart);
      done = std::min(size, cacheLength - offset);
      std::memcpy(out, buffer.get() + offset, done);
      position += static_cast<int64_t>(done);
    }
    if (done == size) return done;
    size_t rest = size - done;
    // A read that goes on where the last one ended is sequential: read ahead a buffer's
    // worth. Any other read, and one as large as the buffer, goes straight to the caller.
    bool sequential = position == lastReadEnd && position > 0;
    if (!sequential || rest >= kBufferSize || !EnsureBuffer()) {
      size_t n = HostRead(out + done, rest, position);
      position += static_cast<int64_t>(n);
      return done + n;
    }
    // The end flag stands for the caller's read, not for the read ahead.
    bool endBefore = eof;
    cacheStart = position;
    cacheLength = HostRead(buffer.get(), kBufferSize, position);
    size_t n = std::min(rest, cacheLength);
    eof = endBefore || (eof && n < rest);
    std::memcpy(out + done, buffer.get(), n);
    position += static_cast<int64_t>(n);
    return done + n;
  }

  size_t WriteBytes(const uint8_t* in, size_t size) {
    cacheLength = 0;  // whatever was read ahead may be overwritten
    int64_t at = mode.append ? length : position;
    if (pendingLength > 0 && pendingStart + static_cast<int64_t>(pendingLength) != at &&
        !FlushPending()) {
      return 0;
    }
    if (pendingLength == 0) pendingStart = at;
    if (pendingLength + size > Capacity() || !EnsureBuffer()) {
      if (pendingLength > 0 && !FlushPending()) return 0;
      size_t done = HostWrite(in, size, at);
      Advance(at, done);
      return done;
    }
    std::memcpy(buffer.get() + pendingLength, in, size);
    pendingLength += size;
    Advance(at, size);
    return size;
  }

  void Advance(int64_t at, size_t size) {
    position = at + static_cast<int64_t>(size);
    length = std::max(length, position);
  }

  // The file's length; a stream that writes asks the host again, as others may append.
  bool CurrentLength(int64_t& out) {
    if (mode.write) {
      if (pendingLength > 0 && !FlushPending()) return false;
      struct stat st;
      if (::fstat(fd, &st) != 0) return false;
      length = st.st_size;
    }
    out = length;
    return true;
  }
};

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Stream::~Stream() { Close(); }

std::unique_ptr<Stream> Stream::Open(std::u16string_view path, std::u16string_view mode) {
  HostMode hostMode;
  if (!ParseMode(mode, hostMode)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (ShouldFail(HostCall::kFileOpen)) {
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  // The file is truncated only once it is known to be writable: the host lets its
  // superuser open a read-only file for writing, the handset lets nobody.
  const bool truncate = (hostMode.flags & O_TRUNC) != 0;
  const int flags = hostMode.flags & ~O_TRUNC;
  int fd = filestore::OpenInFolder(path, flags, 0666);
  if (fd == filestore::kNotInOpenFolder) {
    auto resolved = filestore::Resolve(path, filestore::LastLink::kFollow);
    if (!resolved) return nullptr;
    fd = host::Open(resolved->host.c_str(), flags, filestore::NewFileMode(!resolved->root.empty()));
  }
  if (fd < 0) {
    SetLastError(errno == ENXIO ? kErrorAccessDenied : filestore::ErrnoToError(errno));
    return nullptr;
  }
  // Only regular files: a folder opens for reading on the host, the handset refuses it,
  // and special files are never read. A read-only file opens for reading only.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (hostMode.write && (st.st_mode & S_IWUSR) == 0)) {
    host::Close(fd);
    SetLastError(kErrorAccessDenied);
    return nullptr;
  }
  if (truncate && st.st_size != 0) {
    if (::ftruncate(fd, 0) != 0) {
      SetLastError(filestore::ErrnoToError(errno));
      host::Close(fd);
      return nullptr;
    }
    st.st_size = 0;
  }
  auto impl = std::unique_ptr<Impl>(new (std::nothrow) Impl);
  auto stream = impl ? std::unique_ptr<Stream>(new (std::nothrow) Stream(std::move(impl))) : nullptr;
  if (!stream) {
    host::Close(fd);
    SetLastError(kErrorNotEnoughMemory);
    return nullptr;
  }
  Impl& s = *stream->impl_;
  s.fd = fd;
  s.mode = hostMode;
  s.length = st.st_size;
  // A stream opened only for appending starts at the end; "a+" reads from the start.
  s.position = hostMode.append && !hostMode.read ? s.length : 0;
  return stream;
}

size_t Stream::Read(void* buffer, size_t size, size_t count) {
  if (impl_->fd < 0 || buffer == nullptr || size == 0 || count == 0) return 0;
  if (ShouldFail(HostCall::kFileRead)) return 0;
  if (!impl_->mode.read) {
    impl_->error = true;
    return 0;
  }
  if (count > std::numeric_limits<size_t>::max() / size) count = std::numeric_limits<size_t>::max() / size;
  return impl_->ReadBytes(static_cast<uint8_t*>(buffer), size * count) / size;
}

size_t Stream::Write(const void* buffer, size_t size, size_t count) {
  if (impl_->fd < 0 || buffer == nullptr || size == 0 || count == 0) return 0;
  impl_->written = true;
  if (ShouldFail(HostCall::kFileWrite)) return 0;
  if (!impl_->mode.write) {
    impl_->error = true;
    return 0;
  }
  if (count > std::numeric_limits<size_t>::max() / size) count = std::numeric_limits<size_t>::max() / size;
  return impl_->WriteBytes(static_cast<const uint8_t*>(buffer), size * count) / size;
}

bool Stream::Seek(int32_t offset, int origin) {
  Impl& s = *impl_;
  if (s.fd < 0) return false;
  int64_t base;
  if (origin == 0) {
    base = 0;
  } else if (origin == 1) {
    base = s.position;
  } else if (origin == 2) {
    if (!s.CurrentLength(base)) return false;
  } else {
    return false;
  }
  int64_t target = base + offset;
  if (target < 0) return false;
  // Bytes written are sent before the position moves, as the stream library does.
  if (s.pendingLength > 0 && !s.FlushPending()) return false;
  s.position = target;
  s.eof = false;
  return true;
}

int32_t Stream::Tell() {
  if (impl_->fd < 0) return 0;
  int64_t pos = impl_->position;
  return pos > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                   : static_cast<int32_t>(pos);
}

bool Stream::Flush() {
  if (impl_->fd < 0) return false;
  return impl_->pendingLength == 0 || impl_->FlushPending();
}

bool Stream::IsEof() { return impl_->fd < 0 || impl_->eof; }
int Stream::GetError() { return impl_->fd < 0 ? -1 : impl_->error ? 1 : 0; }

int Stream::GetChar() {
  if (impl_->fd < 0) return -1;
  if (!impl_->mode.read) {
    impl_->error = true;
    return -1;
  }
  uint8_t c;
  return impl_->ReadBytes(&c, 1) == 1 ? c : -1;
}

int Stream::PutChar(int c) {
  uint8_t byte = static_cast<uint8_t>(c);
  return Write(&byte, 1, 1) == 1 ? byte : -1;
}

FileId Stream::Id() const {
  FileId id;
  if (impl_->fd < 0 || !filestore::IdentityAt(impl_->fd, "", AT_EMPTY_PATH, id)) return {};
  return id;
}

bool Stream::Close() {
  Impl& s = *impl_;
  if (s.fd < 0) return true;
  bool failInjected = s.written && ShouldFail(HostCall::kFileClose);
  bool ok = s.pendingLength == 0 || s.FlushPending();
  ok = host::Close(s.fd) == 0 && ok;
  s.fd = -1;
  s.buffer.reset();
  return ok && !failInjected;
}

namespace {
// Smaller files are read into memory when mapped, in one go, instead of page by page.
constexpr size_t kPopulateBelow = size_t{64} << 20;
}  // namespace

std::unique_ptr<FileMapping> Stream::Map() {
  Impl& s = *impl_;
  if (s.fd < 0 || !s.mode.read) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  if (ShouldFail(HostCall::kFileRead)) {
    SetLastError(kErrorReadFault);
    return nullptr;
  }
  int64_t length = 0;
  if (!s.CurrentLength(length) || length <= 0 ||
      static_cast<uint64_t>(length) > std::numeric_limits<size_t>::max()) {
    SetLastError(length == 0 ? kErrorInvalidParameter : kErrorReadFault);
    return nullptr;
  }
  size_t size = static_cast<size_t>(length);
  int flags = MAP_PRIVATE | (size < kPopulateBelow ? MAP_POPULATE : 0);
  void* data = ::mmap(nullptr, size, PROT_READ, flags, s.fd, 0);
  if (data == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? kErrorNotEnoughMemory : kErrorReadFault);
    return nullptr;
  }
  auto mapping = std::unique_ptr<FileMapping>(new (std::nothrow) FileMapping(static_cast<const uint8_t*>(data), size));
  if (!mapping) {
    ::munmap(data, size);
    SetLastError(kErrorNotEnoughMemory);
  }
  return mapping;
}

FileMapping::~FileMapping() {
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
}

}  // namespace handset
