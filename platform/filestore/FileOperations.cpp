// Attributes, deletion, folders, moves, atomic copies and writes, and the card mount.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "handset/internal/HostAttributes.h"
#include "FileIdentity.h"
#include "HostErrors.h"
#include "OpenFolder.h"
#include "PathResolver.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/internal/HostPaths.h"
#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

namespace handset {

using faults::HostCall;
using faults::ShouldFail;
using filestore::LastLink;
using filestore::Resolve;

namespace {

bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailErrno() { return Fail(filestore::ErrnoToError(errno)); }

// A temporary name in the folder of `target`, unlikely to collide with anything: "." and
// at most 16 bytes of the target's name, ".tmp" and 16 hex digits, so a target name of
// up to 255 bytes still has a temporary name within the host's limit.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".tmp%016llx", static_cast<unsigned long long>(rng()));
  // Appended piece by piece: GCC 12 at -O3 takes "literal + temporary string" for an
  // overlapping copy and fails the build (-Wrestrict).
  std::string name = ".";
  name += target.filename().string().substr(0, 16);
  name += suffix;
  return target.parent_path() / name;
}

// Writes `size` bytes to a new temporary file beside `target`, syncs it and renames it
// over `target`. On any failure the temporary file is removed and `target` is untouched.
// The new file gets `mode`: a replaced file keeps its permissions (a program stays
// runnable), as it would when overwritten in place. A new file of the host takes `mode`
// narrowed by the user's umask, as any program's new file does.
// With noReplace a target that is there when the rename comes is left as it is (and the
// write fails with kErrorFileExists).
bool ReplaceAtomically(const filestore::ResolvedPath& resolved, const void* data, size_t size, int sourceFd,
                       mode_t mode, bool noReplace = false) {
  const std::filesystem::path& target = resolved.host;
  std::filesystem::path tmp = TemporaryBeside(target);
  if (ShouldFail(HostCall::kFileOpen)) return Fail(kErrorAccessDenied);
  struct stat existing;
  const bool exactMode = !resolved.root.empty() || ::lstat(target.c_str(), &existing) == 0;
  int fd = host::Open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      exactMode ? filestore::NewFileMode(!resolved.root.empty()) : mode);
  if (fd < 0) return FailErrno();
  if (exactMode) ::fchmod(fd, mode);
  bool ok = true;
  auto writeAll = [&](const char* p, size_t n) {
    while (n > 0) {
      if (ShouldFail(HostCall::kFileWrite)) {
        errno = EIO;
        return false;
      }
      ssize_t w = host::Write(fd, p, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      p += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  };
  if (sourceFd >= 0) {
    char buf[65536];
    for (;;) {
      ssize_t r = host::Read(sourceFd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        ok = false;
        break;
      }
      if (r == 0) break;
      if (!writeAll(buf, static_cast<size_t>(r))) {
        ok = false;
        break;
      }
    }
  } else {
    ok = writeAll(static_cast<const char*>(data), size);
  }
  int savedErrno = errno;
  if (ok && host::Fsync(fd) != 0) {
    ok = false;
    savedErrno = errno;
  }
  // The close is the host's last chance to report a write it could not complete.
  const bool closeFails = ok && ShouldFail(HostCall::kFileClose);
  if (host::Close(fd) != 0 || closeFails) {
    if (ok) savedErrno = closeFails ? EIO : errno;
    ok = false;
  }
  if (ok && ShouldFail(HostCall::kFileRename)) {
    ok = false;
    savedErrno = EIO;
  } else if (ok && (noReplace ? host::RenameAt2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE)
                               : host::Rename(tmp.c_str(), target.c_str())) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    host::Unlink(tmp.c_str());
    if (noReplace && savedErrno == EEXIST) return Fail(kErrorFileExists);
    errno = savedErrno;
    return FailErrno();
  }
  return true;
}

// The mode of a copy of a file of `sourceMode` at `target`; false (the error set) when the
// target may not be replaced: it exists and failIfExists is set, or it is a folder or a
// read-only file. The copy is runnable when the source or the file it replaces was (on a
// device only its owner runs it).
bool CopyTargetMode(const filestore::ResolvedPath& target, mode_t sourceMode, bool failIfExists, mode_t& mode) {
  const mode_t exec = sourceMode & (target.root.empty() ? 0111 : 0100);
  mode = filestore::NewFileMode(!target.root.empty()) | exec;
  struct stat tst;
  if (lstat(target.host.c_str(), &tst) == 0) {
    if (failIfExists) return Fail(kErrorFileExists);
    if (S_ISDIR(tst.st_mode) || (tst.st_mode & S_IWUSR) == 0) return Fail(kErrorAccessDenied);
    if (S_ISREG(tst.st_mode)) mode = (tst.st_mode & 0777) | exec;
  }
  return true;
}

// Removes the entry `name` of the open folder `folder` (AT_FDCWD with a whole path) whose
// type and permissions are `mode`, by the handset's rules: a folder or a read-only file is
// refused; a link goes itself.
bool RemoveEntry(int folder, const char* name, mode_t mode) {
  if (S_ISDIR(mode)) return Fail(kErrorAccessDenied);
  // A read-only file cannot be deleted on the handset.
  if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) return Fail(kErrorAccessDenied);
  if (ShouldFail(HostCall::kFileDelete)) return Fail(kErrorAccessDenied);
  if (host::UnlinkAt(folder, name, 0) != 0) return FailErrno();
  return true;
}

// An entry reached by its folder, open, and its name there.
struct ReachedEntry {
  int folder = -1;
  bool owned = false;  // the folder was opened here (else it is the one the thread holds)
  std::string name;
  ReachedEntry() = default;
  ReachedEntry(const ReachedEntry&) = delete;
  ReachedEntry& operator=(const ReachedEntry&) = delete;
  ~ReachedEntry() {
    if (owned) host::Close(folder);
  }
};

// Reaches the entry `path` names: relative to the folder this thread enumerates or holds
// when it is one of its entries, else through its folder as the path resolves, the last
// component kept as it is.
bool Reach(std::u16string_view path, ReachedEntry& out) {
  std::optional<filestore::InOpenFolder> in = filestore::InOpenFolder::Find(path);
  if (in && !in->name.empty()) {
    out.folder = in->fd;
    out.name = in->Entry();
    return true;
  }
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return false;
  std::filesystem::path leaf = r->host.filename();
  if (leaf.empty() || leaf == "." || leaf == "..") return Fail(kErrorAccessDenied);
  std::filesystem::path parent = r->host.parent_path();
  out.folder = host::Open(parent.empty() ? "." : parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (out.folder < 0) return FailErrno();
  out.owned = true;
  out.name = leaf.string();
  return true;
}

}  // namespace

std::optional<std::filesystem::path> ResolvePath(std::u16string_view path) {
  auto r = Resolve(path, LastLink::kFollow);
  if (!r) return std::nullopt;
  return r->host;
}

std::optional<std::u16string> DevicePathOf(const std::filesystem::path& hostPath) {
  Device* device = Device::Current();
  if (device == nullptr) return std::nullopt;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(hostPath), ec);
  if (ec) p = std::filesystem::absolute(hostPath).lexically_normal();
  auto below = [&](const std::filesystem::path& root, std::u16string_view prefix) -> std::optional<std::u16string> {
    std::error_code e2;
    std::filesystem::path r = std::filesystem::weakly_canonical(root, e2);
    if (e2) r = root;
    if (!filestore::IsInside(p, r)) return std::nullopt;
    std::u16string out(prefix);
    for (const auto& c : p.lexically_relative(r)) {
      if (c == ".") continue;
      out += u'\\';
      out += HostNameToWide(c.string());
    }
    if (out.empty()) out.push_back(u'\\');  // the root itself
    return out;
  };
  std::string card = device->Settings().cardFolder;
  if (!card.empty()) {
    if (auto d = below(card, u"\\Storage Card")) return d;
  }
  return below(device->Store(), u"");
}

uint32_t GetFileAttributes(std::u16string_view path) {
  // The empty path is the store's root on a device.
  if (path.empty() && Device::Current() != nullptr) return kAttrDirectory;
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return kInvalidAttributes;
  struct stat st;
  if (lstat(r->host.c_str(), &st) != 0) {
    SetLastError(filestore::ErrnoToError(errno));
    return kInvalidAttributes;
  }
  uint32_t attributes = filestore::AttributesOf(st);
  // The card's own folder is reported as a mounted volume is: temporary.
  Device* device = Device::Current();
  if (device != nullptr && !r->root.empty() && r->root.lexically_normal() != device->Store().lexically_normal() &&
      r->host.lexically_normal() == r->root.lexically_normal()) {
    attributes |= kAttrTemporary;
  }
  return attributes;
}

bool SetFileAttributes(std::u16string_view path, uint32_t attributes) {
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return false;
  struct stat st;
  if (lstat(r->host.c_str(), &st) != 0) return FailErrno();
  if (S_ISLNK(st.st_mode)) return true;  // a link has no attributes of its own
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (::chmod(r->host.c_str(), mode) != 0) return FailErrno();
  return true;
}

bool DeleteFile(std::u16string_view path) {
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return false;
  struct stat st;
  if (lstat(r->host.c_str(), &st) != 0) return FailErrno();
  return RemoveEntry(AT_FDCWD, r->host.c_str(), st.st_mode);
}

bool DeleteFileIfSame(std::u16string_view path, const FileId& id) {
  if (!id.known) return Fail(kErrorInvalidParameter);
  ReachedEntry entry;
  if (!Reach(path, entry)) return false;
  FileId now;
  mode_t mode = 0;
  if (!filestore::IdentityAt(entry.folder, entry.name.c_str(), 0, now, &mode)) return FailErrno();
  // Only a regular file was ever read: anything else under the name is another file.
  if (!S_ISREG(mode) || !now.SameAs(id)) return Fail(kErrorFileInvalid);
  return RemoveEntry(entry.folder, entry.name.c_str(), mode);
}

bool CopyFileIfSame(std::u16string_view from, const FileId& id, std::u16string_view to, bool failIfExists) {
  if (!id.known) return Fail(kErrorInvalidParameter);
  ReachedEntry entry;
  if (!Reach(from, entry)) return false;
  auto b = Resolve(to, LastLink::kFollow);
  if (!b) return false;
  // Without waiting and never through a link: the name may hold a FIFO or a link by now.
  int src = host::OpenAt(entry.folder, entry.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (src < 0) return errno == ELOOP ? Fail(kErrorFileInvalid) : FailErrno();
  FileId now;
  mode_t srcMode = 0;
  // The identity of what was opened, so the bytes copied are the file's whatever the name
  // holds afterwards.
  if (!filestore::IdentityAt(src, "", AT_EMPTY_PATH, now, &srcMode)) {
    int e = errno;
    host::Close(src);
    errno = e;
    return FailErrno();
  }
  if (!S_ISREG(srcMode) || !now.SameAs(id)) {
    host::Close(src);
    return Fail(kErrorFileInvalid);
  }
  mode_t mode = 0;
  if (!CopyTargetMode(*b, srcMode, failIfExists, mode)) {
    host::Close(src);
    return false;
  }
  bool ok = ReplaceAtomically(*b, nullptr, 0, src, mode, failIfExists);
  host::Close(src);
  return ok;
}

bool MoveFileIfSame(std::u16string_view from, const FileId& id, std::u16string_view to) {
  if (!id.known) return Fail(kErrorInvalidParameter);
  ReachedEntry entry;
  if (!Reach(from, entry)) return false;
  auto b = Resolve(to, LastLink::kKeep);
  if (!b) return false;
  FileId now;
  mode_t mode = 0;
  if (!filestore::IdentityAt(entry.folder, entry.name.c_str(), 0, now, &mode)) return FailErrno();
  if (!S_ISREG(mode) || !now.SameAs(id)) return Fail(kErrorFileInvalid);
  if (ShouldFail(HostCall::kFileRename)) return Fail(kErrorAccessDenied);
  if (host::RenameAt2(entry.folder, entry.name.c_str(), AT_FDCWD, b->host.c_str(), RENAME_NOREPLACE) != 0) {
    return FailErrno();
  }
  // The name may have been given to another file between the look and the move: that one
  // goes back where it was, and nothing of the file asked for moved.
  FileId moved;
  if (filestore::IdentityAt(AT_FDCWD, b->host.c_str(), 0, moved) && !moved.SameAs(id)) {
    host::RenameAt2(AT_FDCWD, b->host.c_str(), entry.folder, entry.name.c_str(), RENAME_NOREPLACE);
    return Fail(kErrorFileInvalid);
  }
  return true;
}

bool GetFileId(std::u16string_view path, FileId& id) {
  std::optional<filestore::InOpenFolder> in = filestore::InOpenFolder::Find(path);
  if (in && in->name.empty()) {
    if (!filestore::IdentityAt(in->fd, "", AT_EMPTY_PATH, id)) return FailErrno();
    return true;
  }
  ReachedEntry entry;
  if (!Reach(path, entry)) return false;
  if (!filestore::IdentityAt(entry.folder, entry.name.c_str(), 0, id)) return FailErrno();
  return true;
}

bool CreateDirectory(std::u16string_view path) {
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return false;
  if (host::Mkdir(r->host.c_str(), filestore::NewFolderMode(!r->root.empty())) != 0) {
    if (errno == ENOENT) return Fail(kErrorPathNotFound);
    return FailErrno();
  }
  return true;
}

bool RemoveDirectory(std::u16string_view path) {
  auto r = Resolve(path, LastLink::kKeep);
  if (!r) return false;
  if (!r->root.empty() && r->host.lexically_normal() == r->root.lexically_normal()) return Fail(kErrorAccessDenied);
  if (host::Rmdir(r->host.c_str()) != 0) return FailErrno();
  return true;
}

bool MoveFile(std::u16string_view from, std::u16string_view to) {
  auto a = Resolve(from, LastLink::kKeep);
  auto b = Resolve(to, LastLink::kKeep);
  if (!a || !b) return false;
  struct stat st;
  if (lstat(a->host.c_str(), &st) != 0) return FailErrno();
  if (lstat(b->host.c_str(), &st) == 0) return Fail(kErrorAlreadyExists);
  if (ShouldFail(HostCall::kFileRename)) return Fail(kErrorAccessDenied);
  if (host::Rename(a->host.c_str(), b->host.c_str()) != 0) return FailErrno();
  return true;
}

bool CopyFile(std::u16string_view from, std::u16string_view to, bool failIfExists) {
  auto a = Resolve(from, LastLink::kFollow);
  auto b = Resolve(to, LastLink::kFollow);
  if (!a || !b) return false;
  struct stat st;
  if (stat(a->host.c_str(), &st) != 0) return FailErrno();
  if (!S_ISREG(st.st_mode)) return Fail(kErrorAccessDenied);  // a folder or a special file
  mode_t mode = 0;
  if (!CopyTargetMode(*b, st.st_mode, failIfExists, mode)) return false;
  // Without waiting: the source may have been swapped for a FIFO since it was looked at.
  int src = host::Open(a->host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (src < 0) return FailErrno();
  if (::fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
    host::Close(src);
    return Fail(kErrorAccessDenied);
  }
  bool ok = ReplaceAtomically(*b, nullptr, 0, src, mode);
  host::Close(src);
  return ok;
}

bool WriteFileAtomic(std::u16string_view path, const void* data, size_t size) {
  auto r = Resolve(path, LastLink::kFollow);
  if (!r) return false;
  if (data == nullptr && size > 0) return Fail(kErrorInvalidParameter);
  static const char kEmpty = 0;
  struct stat st;
  const bool exists = lstat(r->host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A read-only file is not replaced, whoever asks (the host's superuser could rename over it).
  if (exists && (st.st_mode & S_IWUSR) == 0) return Fail(kErrorAccessDenied);
  mode_t mode = exists ? (st.st_mode & 0777) : filestore::NewFileMode(!r->root.empty());
  return ReplaceAtomically(*r, data != nullptr ? data : &kEmpty, size, -1, mode);
}

bool InsertStorageCard(const std::filesystem::path& hostFolder) {
  Device* device = Device::Current();
  if (device == nullptr) return Fail(kErrorNotSupported);
  std::error_code ec;
  if (!std::filesystem::is_directory(hostFolder, ec)) return Fail(kErrorPathNotFound);
  DeviceSettings s = device->Settings();
  s.cardFolder = std::filesystem::absolute(hostFolder).string();
  return device->SaveSettings(s) || Fail(kErrorWriteFault);
}

bool RemoveStorageCard() {
  Device* device = Device::Current();
  if (device == nullptr) return Fail(kErrorNotSupported);
  DeviceSettings s = device->Settings();
  s.cardFolder.clear();
  return device->SaveSettings(s) || Fail(kErrorWriteFault);
}

}  // namespace handset
