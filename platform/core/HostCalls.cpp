// The one table of host calls: each entry, the fault point it answers to and the error a
// planned failure gives; and the calls that go through it.
#include "handset/internal/HostCalls.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "handset/FaultInjection.h"

namespace handset::host {

namespace {

using faults::HostCall;

// What a planned failure of each entry gives: the errno of a host call, the result code of
// a database call. The errors are the ones the host gives for a full or failing disk, a
// refused open, a connection nobody takes.
struct Entry {
  // The kind whose plan decides. Several functions may share an entry, and a plan then counts
  // their calls together.
  HostCall fault;
  // An errno for the host calls, an SQLite result code for the three database entries.
  int error;
};
// Designated initializers have to follow the order in which the members are declared, so a new
// entry goes to the same place in both lists.
constexpr struct {
  Entry open, read, write, fsync, close, rename, unlink, mkdir;
  Entry sqlOpen, sqlStep, sqlExec;
  Entry connect, listen, accept, send;
} kTable = {
    .open = {HostCall::kHostOpen, EACCES},
    .read = {HostCall::kHostRead, EIO},
    .write = {HostCall::kHostWrite, ENOSPC},
    .fsync = {HostCall::kHostFsync, EIO},
    .close = {HostCall::kHostClose, EIO},
    .rename = {HostCall::kHostRename, EIO},
    .unlink = {HostCall::kHostUnlink, EIO},
    .mkdir = {HostCall::kHostMkdir, ENOSPC},
    .sqlOpen = {HostCall::kSqlOpen, SQLITE_CANTOPEN},
    .sqlStep = {HostCall::kSqlStep, SQLITE_IOERR},
    .sqlExec = {HostCall::kSqlExec, SQLITE_IOERR},
    .connect = {HostCall::kSocketConnect, ECONNREFUSED},
    .listen = {HostCall::kSocketListen, EADDRINUSE},
    .accept = {HostCall::kSocketAccept, ECONNABORTED},
    .send = {HostCall::kSocketSend, EPIPE},
};

// True when the call fails by plan; errno is then the entry's error.
bool Fails(const Entry& entry) {
  // Asking uses up one call of the plan, so each wrapper must ask once per call. When no failure
  // is due, errno is left untouched.
  if (!faults::ShouldFail(entry.fault)) return false;
  errno = entry.error;
  return true;
}

}  // namespace

// A planned failure returns before the host is called, so not even O_CREAT leaves a file behind.
int Open(const char* path, int flags, mode_t mode) { return Fails(kTable.open) ? -1 : ::open(path, flags, mode); }

int OpenAt(int folder, const char* path, int flags, mode_t mode) {
  return Fails(kTable.open) ? -1 : ::openat(folder, path, flags, mode);
}

ssize_t Read(int fd, void* buffer, size_t size) { return Fails(kTable.read) ? -1 : ::read(fd, buffer, size); }

ssize_t Pread(int fd, void* buffer, size_t size, off_t at) {
  return Fails(kTable.read) ? -1 : ::pread(fd, buffer, size, at);
}

ssize_t Write(int fd, const void* buffer, size_t size) { return Fails(kTable.write) ? -1 : ::write(fd, buffer, size); }

// Repeats Write until all bytes are out: if 6 of 10 are taken, the next turn writes 4 from offset
// 6. Each turn counts as a call of its own for a plan, so a failure can be placed between two
// parts. Size zero succeeds without a call, and after false a part may already be written.
bool WriteAll(int fd, const void* buffer, size_t size) {
  const char* at = static_cast<const char*>(buffer);
  for (size_t done = 0; done < size;) {
    ssize_t n = Write(fd, at + done, size - done);
    // An interrupted write took no bytes, so the same part is tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too; without progress the loop would not end.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

ssize_t Pwrite(int fd, const void* buffer, size_t size, off_t at) {
  return Fails(kTable.write) ? -1 : ::pwrite(fd, buffer, size, at);
}

int Fsync(int fd) { return Fails(kTable.fsync) ? -1 : ::fsync(fd); }

// Even a planned failure closes the descriptor, so the caller must not close it again and tests
// leak none.
int Close(int fd) {
  if (!Fails(kTable.close)) return ::close(fd);
  // The real close may change errno, so the planned error is kept over it and put back.
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

int Rename(const char* from, const char* to) { return Fails(kTable.rename) ? -1 : ::rename(from, to); }

int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) {
  return Fails(kTable.rename) ? -1 : ::renameat(fromFolder, from, toFolder, to);
}

int RenameAt2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  return Fails(kTable.rename) ? -1 : ::renameat2(fromFolder, from, toFolder, to, flags);
}

int Unlink(const char* path) { return Fails(kTable.unlink) ? -1 : ::unlink(path); }

int UnlinkAt(int folder, const char* name, int flags) {
  return Fails(kTable.unlink) ? -1 : ::unlinkat(folder, name, flags);
}

// Answers to the plan for unlink, as there is no kind of its own for removing folders.
int Rmdir(const char* path) { return Fails(kTable.unlink) ? -1 : ::rmdir(path); }

int Mkdir(const char* path, mode_t mode) { return Fails(kTable.mkdir) ? -1 : ::mkdir(path, mode); }

int MkdirAt(int folder, const char* name, mode_t mode) {
  return Fails(kTable.mkdir) ? -1 : ::mkdirat(folder, name, mode);
}

// Asks ShouldFail directly and not Fails, because a database failure is told by the result code
// and errno has no part in it.
int SqlOpen(const char* file, sqlite3** db, int flags) {
  if (faults::ShouldFail(kTable.sqlOpen.fault)) {
    *db = nullptr;
    // The handle is null by now, so a caller that closes it after the failure closes nothing.
    return kTable.sqlOpen.error;
  }
  return sqlite3_open_v2(file, db, flags, nullptr);
}

// A planned failure does not step the statement, which stays where it was and can be stepped
// later.
int SqlStep(sqlite3_stmt* statement) {
  return faults::ShouldFail(kTable.sqlStep.fault) ? kTable.sqlStep.error : sqlite3_step(statement);
}

// The connection knows nothing of a planned failure, so sqlite3_errmsg does not describe it; only
// the result code does.
int SqlExec(sqlite3* db, const char* sql) {
  return faults::ShouldFail(kTable.sqlExec.fault) ? kTable.sqlExec.error : sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int Connect(int fd, const sockaddr* address, socklen_t length) {
  return Fails(kTable.connect) ? -1 : ::connect(fd, address, length);
}

// One plan covers both steps and fails before bind, so the address is not taken. A real failure of
// either step gives -1 with its own errno.
int BindAndListen(int fd, const sockaddr* address, socklen_t length, int backlog) {
  if (Fails(kTable.listen)) return -1;
  if (::bind(fd, address, length) != 0) return -1;
  return ::listen(fd, backlog);
}

int Accept(int fd, int flags) { return Fails(kTable.accept) ? -1 : ::accept4(fd, nullptr, nullptr, flags); }

// A planned EPIPE raises no signal, whereas a real one raises SIGPIPE unless the flags hold
// MSG_NOSIGNAL.
ssize_t Send(int fd, const void* buffer, size_t size, int flags) {
  return Fails(kTable.send) ? -1 : ::send(fd, buffer, size, flags);
}

}  // namespace handset::host
