// A write transaction that takes the database's write lock at its start and rolls back
// unless committed, so a failed operation leaves the registry as it was.
#pragma once
#include <sqlite3.h>

#include "handset/internal/HostCalls.h"

#pragma GCC visibility push(default)

namespace handset {

class SqlTransaction {
 public:
  // BEGIN IMMEDIATE waits (through the busy timeout) for other writers, and once it has
  // begun no other process can write before this transaction ends.
  explicit SqlTransaction(sqlite3* db) : db_(db) {
    result_ = host::SqlExec(db_, "BEGIN IMMEDIATE");
    active_ = result_ == SQLITE_OK;
  }
  // The rollback is no fault point: it is what every failure relies on.
  ~SqlTransaction() {
    if (active_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  SqlTransaction(const SqlTransaction&) = delete;
  SqlTransaction& operator=(const SqlTransaction&) = delete;

  // SQLITE_OK when the transaction has begun, else the reason it could not.
  int BeginResult() const { return result_; }

  int Commit() {
    int rc = host::SqlExec(db_, "COMMIT");
    if (rc == SQLITE_OK) active_ = false;
    return rc;
  }

 private:
  sqlite3* db_;
  int result_ = SQLITE_OK;
  bool active_ = false;
};

}  // namespace handset

#pragma GCC visibility pop
