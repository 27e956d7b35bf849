// The platform's calls of its host, all through one table (HostCalls.cpp): every call of
// a file, a database of the device or a run socket goes through here, and each entry is a
// fault point (faults::HostCall), so a test can make any of them fail in turn.
//
// A call that fails by plan does nothing and fails as the host's call would: -1 with errno
// set (a database call: its result code). A close that fails by plan still releases the
// descriptor, as the host's close does when it reports an error.
#pragma once
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

struct sqlite3;
struct sqlite3_stmt;

#pragma GCC visibility push(default)

namespace handset::host {

int Open(const char* path, int flags, mode_t mode = 0);
int OpenAt(int folder, const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Pread(int fd, void* buffer, size_t size, off_t at);
ssize_t Write(int fd, const void* buffer, size_t size);
ssize_t Pwrite(int fd, const void* buffer, size_t size, off_t at);
// Writes all `size` bytes through Write, again after an interrupted call; false (errno
// set) when a write fails or writes nothing.
bool WriteAll(int fd, const void* buffer, size_t size);
int Fsync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int RenameAt(int fromFolder, const char* from, int toFolder, const char* to);
int RenameAt2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
int Unlink(const char* path);
int UnlinkAt(int folder, const char* name, int flags);
int Rmdir(const char* path);
int Mkdir(const char* path, mode_t mode);
int MkdirAt(int folder, const char* name, mode_t mode);

// A device database: its open (SQLite's result code; *db is set even when it fails, to be
// closed), a step of one of its statements, and a statement run whole.
int SqlOpen(const char* file, sqlite3** db, int flags);
int SqlStep(sqlite3_stmt* statement);
int SqlExec(sqlite3* db, const char* sql);

// The run sockets: a connection, the bind and listen of a listening socket (both as one
// entry), an accepted connection and a send.
int Connect(int fd, const sockaddr* address, socklen_t length);
int BindAndListen(int fd, const sockaddr* address, socklen_t length, int backlog);
int Accept(int fd, int flags);
ssize_t Send(int fd, const void* buffer, size_t size, int flags);

}  // namespace handset::host

#pragma GCC visibility pop
