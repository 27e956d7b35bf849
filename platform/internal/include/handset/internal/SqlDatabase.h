// Opening a SQLite database file of the device that only its owner may read.
#pragma once
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "handset/internal/HostCalls.h"

#pragma GCC visibility push(default)

namespace handset {

// Opens `file` with `flags` and runs `setup` (its pragmas) on it; nullptr when any step
// fails. The file is made first, as its owner's alone and never through a link: SQLite
// gives its journal and WAL files the mode of the database file. A writer waits up to
// busyTimeoutMs for another process's write to end.
inline sqlite3* OpenOwnedDatabase(const std::filesystem::path& file, int flags, int busyTimeoutMs,
                                  const char* setup) {
  int fd = host::Open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  host::Close(fd);
  sqlite3* db = nullptr;
  if (host::SqlOpen(file.c_str(), &db, flags) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyTimeoutMs);
  if (host::SqlExec(db, setup) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace handset

#pragma GCC visibility pop
