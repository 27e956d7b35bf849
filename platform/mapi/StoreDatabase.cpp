// Opening the message store's database and making its stores and standard folders.
#include "StoreDatabase.h"

#include <cstring>

#include "handset/Device.h"
#include "handset/internal/SqlDatabase.h"
#include "handset/internal/SqlStatement.h"
#include "handset/internal/SqlTransaction.h"

namespace handset::mapi {

namespace {

// Opens the device's message database, fills it on first use, and turns row ids into entry
// identifiers and back. Open compares the schema version held in the file with kSchemaVersion and
// calls Seed when they differ. Seed makes the tables, stores and standard folders in one
// transaction that also writes the version, so other processes see either an unfilled file or a
// complete one. MakeEntryId and ParseEntryId touch no database but must agree on the byte layout.
constexpr int kBusyTimeoutMs = 30000;
// Seed runs whenever the file's version differs from this, and its store and folder rows are plain
// INSERTs, so raising the number alone would add a second set of stores to an existing database.
constexpr int kSchemaVersion = 1;
const char kMagic[4] = {'M', 'S', 'E', 'I'};

// folder_names makes a name unique under one parent, regardless of ASCII case. Store roots have a
// NULL parent, and SQLite treats NULLs in a unique index as distinct, so the roots never collide.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS stores(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY AUTOINCREMENT, store INTEGER NOT NULL,"
    "  parent INTEGER, name TEXT NOT NULL, role INTEGER NOT NULL DEFAULT -1);"
    "CREATE UNIQUE INDEX IF NOT EXISTS folder_names ON folders(parent, name COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER NOT NULL,"
    "  sender TEXT, subject TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '',"
    "  flags INTEGER NOT NULL DEFAULT 0, search_key BLOB);"
    "CREATE INDEX IF NOT EXISTS messages_by_folder ON messages(folder, id);"
    "CREATE INDEX IF NOT EXISTS messages_by_key ON messages(search_key);";

// The stores every handset has, each with the standard folders under its root.
const char16_t* const kStores[] = {u"SMS", u"Mail"};
struct StandardFolder {
  const char16_t* name;
  int role;
};
// The numbers index the role tag table in ReadObject: role 2 picks the third tag there, the inbox.
// The order of the rows sets the order of the row ids.
const StandardFolder kStandardFolders[] = {
    {u"Inbox", 2}, {u"Deleted Items", 4}, {u"Drafts", 0}, {u"Outbox", 1}, {u"Sent Items", 3},
};

bool Exec(sqlite3* db, const char* sql) { return host::SqlExec(db, sql) == SQLITE_OK; }

// A new file reads as 0, SQLite's default, and a failed read gives -1; neither equals
// kSchemaVersion, so both lead to Seed.
int UserVersion(sqlite3* db) {
  SqlStatement s(db, "PRAGMA user_version");
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : -1;
}

bool Seed(sqlite3* db) {
  SqlTransaction tx(db);
  if (tx.BeginResult() != SQLITE_OK) return false;
  // Another process may have made the store while this one waited for the lock.
  if (UserVersion(db) == kSchemaVersion) return true;
  if (!Exec(db, kSchema)) return false;
  for (const char16_t* storeName : kStores) {
    SqlStatement store(db, "INSERT INTO stores(name) VALUES(?)");
    store.BindText(1, storeName);
    if (store.Step() != SQLITE_DONE) return false;
    int64_t storeId = sqlite3_last_insert_rowid(db);
    SqlStatement root(db, "INSERT INTO folders(store, parent, name, role) VALUES(?, NULL, '', -1)");
    root.Bind(1, storeId);
    if (root.Step() != SQLITE_DONE) return false;
    int64_t rootId = sqlite3_last_insert_rowid(db);
    for (const StandardFolder& f : kStandardFolders) {
      SqlStatement folder(db, "INSERT INTO folders(store, parent, name, role) VALUES(?, ?, ?, ?)");
      folder.Bind(1, storeId);
      folder.Bind(2, rootId);
      folder.BindText(3, f.name);
      folder.Bind(4, f.role);
      if (folder.Step() != SQLITE_DONE) return false;
    }
  }
  // user_version is stored in the database file and commits together with the rows, so it cannot
  // announce a schema that is not there.
  std::string version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (!Exec(db, version.c_str())) return false;
  return tx.Commit() == SQLITE_OK;
}

}  // namespace

// For folder 258, byte 4 is 2 for the kind, and bytes 8 and 9 are 2 and 1, since 258 is 0x0102.
std::string MakeEntryId(EntryKind kind, int64_t id) {
  std::string bytes(kEntryIdSize, '\0');
  std::memcpy(bytes.data(), kMagic, 4);
  auto k = static_cast<uint32_t>(kind);
  auto v = static_cast<uint64_t>(id);
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(4 + i)] = static_cast<char>((k >> (8 * i)) & 0xFF);
  for (int i = 0; i < 8; ++i) bytes[static_cast<size_t>(8 + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return bytes;
}

int64_t ParseEntryId(uint32_t size, const uint8_t* bytes, EntryKind kind) {
  if (size != kEntryIdSize || bytes == nullptr || std::memcmp(bytes, kMagic, 4) != 0) return 0;
  uint32_t k = 0;
  uint64_t v = 0;
  for (int i = 0; i < 4; ++i) k |= static_cast<uint32_t>(bytes[4 + i]) << (8 * i);
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(bytes[8 + i]) << (8 * i);
  // 0 can stand for failure because AUTOINCREMENT ids start at 1. A value above INT64_MAX would
  // turn negative in the cast.
  if (k != static_cast<uint32_t>(kind) || v == 0 || v > static_cast<uint64_t>(INT64_MAX)) return 0;
  return static_cast<int64_t>(v);
}

std::shared_ptr<StoreDatabase> StoreDatabase::Open() {
  Device* device = Device::Current();
  if (device == nullptr) return nullptr;
  sqlite3* db = OpenOwnedDatabase(device->Root() / "messages.sqlite", SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                                  kBusyTimeoutMs,
                                  "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;");
  if (db == nullptr) return nullptr;
  if (UserVersion(db) != kSchemaVersion && !Seed(db)) {
    sqlite3_close(db);
    return nullptr;
  }
  // The constructor is private, so make_shared cannot reach it. From here on the destructor closes
  // the connection.
  return std::shared_ptr<StoreDatabase>(new StoreDatabase(db));
}

StoreDatabase::~StoreDatabase() { sqlite3_close(db_); }

}  // namespace handset::mapi
