// Opening, sharing and initialising the registry database of the current device.
#include "handset/internal/RegistryDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "handset/Debug.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

constexpr const char* kMemory = ":memory:";
constexpr int kBusyTimeoutMs = 30000;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER REFERENCES keys(id),"
    "  name TEXT NOT NULL,"
    "  folded BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, folded);"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key INTEGER NOT NULL REFERENCES keys(id),"
    "  name TEXT NOT NULL,"
    "  folded BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, folded)) WITHOUT ROWID;"
    "INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES"
    "  (1, NULL, 'HKEY_CLASSES_ROOT', x''),"
    "  (2, NULL, 'HKEY_CURRENT_USER', x''),"
    "  (3, NULL, 'HKEY_LOCAL_MACHINE', x'');"
    "PRAGMA user_version = 1;";

thread_local std::string t_failureReason;

// The connection of this process and what it is connected to.
struct Connection {
  std::mutex lock;
  sqlite3* db = nullptr;
  std::string path;
  pid_t pid = 0;
  uint64_t database = 0;
  dev_t device = 0;  // the file that is open, to notice when it is replaced
  ino_t inode = 0;
};

// False when the file at path is not the one the connection has open (the device was
// removed and made again, or the file was replaced).
bool SameFile(const Connection& c) {
  if (c.path == kMemory) return true;
  struct stat st {};
  return stat(c.path.c_str(), &st) == 0 && st.st_dev == c.device && st.st_ino == c.inode;
}

Connection& TheConnection() {
  static Connection* connection = new Connection;  // lives until the process ends
  return *connection;
}

std::string TargetPath() {
  if (Device* device = Device::Current()) return device->RegistryFile().string();
  const char* env = std::getenv("HANDSET_REGISTRY");
  if (env != nullptr && *env != '\0') return env;
  return kMemory;
}

int UserVersion(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int version = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr) == SQLITE_OK &&
      host::SqlStep(stmt) == SQLITE_ROW)
    version = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return version;
}

// Opens path with the settings every connection needs and makes sure the schema is there.
int OpenDatabase(const std::string& path, sqlite3** out) {
  *out = nullptr;
  sqlite3* db = nullptr;
  int rc = host::SqlOpen(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc;
  }
  sqlite3_extended_result_codes(db, 0);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  rc = host::SqlExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  if (rc == SQLITE_OK && UserVersion(db) < 1) {
    rc = host::SqlExec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
      rc = host::SqlExec(db, kSchema);
      if (rc == SQLITE_OK) {
        if (host::SqlExec(db, "COMMIT") != SQLITE_OK) rc = SQLITE_ERROR;
      } else if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
        rc = SQLITE_ERROR;  // the rollback is no fault point: every failure relies on it
      }
    }
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc;
  }
  *out = db;
  return SQLITE_OK;
}

}  // namespace

RegistryDatabase::Session RegistryDatabase::Open() {
  Connection& c = TheConnection();
  Session session;
  session.lock_ = std::unique_lock(c.lock);
  std::string target = TargetPath();
  pid_t self = getpid();
  if (c.db != nullptr && (target != c.path || (c.pid != self && c.path != kMemory) || !SameFile(c))) {
    // A connection inherited through fork is closed too, never used. Left open, it would
    // keep SQLite believing that this process holds the parent's file locks, so the new
    // connection would hold none, and a last closer elsewhere could remove the WAL file
    // under it. Closing it takes no lock from the parent: a process's locks are its own.
    sqlite3_close_v2(c.db);
    c.db = nullptr;
  }
  if (c.db == nullptr) {
    if (target != c.path) {
      ++c.database;
      c.path = target;
    }
    int rc = OpenDatabase(target, &c.db);
    if (rc != SQLITE_OK) {
      t_failureReason = sqlite3_errstr(rc);
      DebugOutputAnsi("registry: cannot open " + target + ": " + t_failureReason + "\n");
      c.path.clear();
      session.error_ = ErrorOf(rc);
      return session;
    }
    c.pid = self;
    struct stat st {};
    if (target != kMemory && stat(target.c_str(), &st) == 0) {
      c.device = st.st_dev;
      c.inode = st.st_ino;
    }
  }
  session.db_ = c.db;
  session.database_ = c.database;
  return session;
}

bool RegistryDatabase::Initialize(const std::filesystem::path& file) {
  // Made by us first, as its owner's alone: SQLite gives its journal and WAL files the
  // permissions of the database file.
  int fd = host::Open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  host::Close(fd);
  sqlite3* db = nullptr;
  if (OpenDatabase(file.string(), &db) != SQLITE_OK) return false;
  sqlite3_close_v2(db);
  return true;
}

int64_t RegistryDatabase::RootId(uint32_t root) {
  switch (static_cast<RegistryRoot>(root)) {
    case RegistryRoot::kClassesRoot: return 1;
    case RegistryRoot::kCurrentUser: return 2;
    case RegistryRoot::kLocalMachine: return 3;
  }
  return 0;
}

std::string RegistryDatabase::Fold(std::u16string_view name) {
  std::string bytes;
  bytes.reserve(name.size() * 2);
  for (char16_t c : name) {
    char16_t u = ToUpper(c);
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
  }
  return bytes;
}

uint32_t RegistryDatabase::Outcome(sqlite3* db, const char* operation, std::u16string_view key,
                                   int sqliteResult) {
  int rc = sqliteResult & 0xFF;
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return kErrorSuccess;
  t_failureReason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(sqliteResult);
  DebugOutputAnsi(std::string("registry: ") + operation + " on " + Utf16ToUtf8(key) + " failed: " +
                  t_failureReason + "\n");
  return ErrorOf(sqliteResult);
}

uint32_t RegistryDatabase::ErrorOf(int sqliteResult) {
  switch (sqliteResult & 0xFF) {
    case SQLITE_OK: return kErrorSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kErrorTimeout;
    case SQLITE_NOMEM: return kErrorNotEnoughMemory;
    case SQLITE_READONLY:
    case SQLITE_PERM: return kErrorAccessDenied;
    case SQLITE_CANTOPEN: return kErrorPathNotFound;
    case SQLITE_FULL:
    case SQLITE_IOERR: return kErrorWriteFault;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return kErrorBadDatabase;
    default: return kErrorGeneric;
  }
}

std::string RegistryFailureReason() { return t_failureReason; }

}  // namespace handset
