// The process's one connection to its device's registry database, and the schema in it.
//
// The database is shared by every process of a device. It runs in WAL mode with a busy
// timeout, and every write is one BEGIN IMMEDIATE transaction, so writers from several
// processes wait for each other instead of losing each other's changes.
//
// Schema (version 1 in PRAGMA user_version):
//
//   TABLE keys             id INTEGER PRIMARY KEY AUTOINCREMENT (never reused, so an open
//                          key whose row was deleted cannot silently meet a new key)
//                          parent INTEGER (NULL for the three roots, ids 1 to 3)
//                          name TEXT (as first written), folded BLOB (see below)
//                          UNIQUE (parent, folded)
//   TABLE registry_values  key INTEGER, name TEXT (as first written), folded BLOB,
//                          type INTEGER, data BLOB; PRIMARY KEY (key, folded)
//
// folded is the name in upper case (handset::ToUpper) as UTF-16 big-endian bytes: equal
// for names that differ only in letter case, and sorting in code-unit order.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

class RegistryDatabase {
 public:
  // Exclusive use of the process's connection for as long as the session lives.
  class Session {
   public:
    sqlite3* Db() const { return db_; }
    // Which database is open: changes whenever the process turns to another registry.
    uint64_t Database() const { return database_; }
    // Why there is no connection (when Db() is null).
    uint32_t Error() const { return error_; }

   private:
    friend class RegistryDatabase;
    std::unique_lock<std::mutex> lock_;
    sqlite3* db_ = nullptr;
    uint64_t database_ = 0;
    uint32_t error_ = 0;
  };

  // The connection to the current device's registry (HANDSET_REGISTRY or memory outside a
  // device), opened on first use and reopened when the device changes or after a fork.
  static Session Open();

  // Creates the database file with its schema in WAL mode (device creation).
  static bool Initialize(const std::filesystem::path& file);

  // Row id of a root's key; 0 for a value that names no root.
  static int64_t RootId(uint32_t root);

  // The folded form of a name, as stored in the folded columns.
  static std::string Fold(std::u16string_view name);

  // The handset's error code for an SQLite result.
  static uint32_t ErrorOf(int sqliteResult);
  // The same for a result that ends an operation: a failure is also written to the
  // debug output with the operation, the key (below its root) and SQLite's reason.
  static uint32_t Outcome(sqlite3* db, const char* operation, std::u16string_view key, int sqliteResult);
};

}  // namespace handset

#pragma GCC visibility pop
