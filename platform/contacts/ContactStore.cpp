// The contacts store on SQLite: one table of contacts in the device's "contacts.sqlite",
// read whole when the folder is opened.
#include <sqlite3.h>

#include "handset/Contacts.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/internal/SqlDatabase.h"
#include "handset/internal/SqlStatement.h"

namespace handset {

namespace {

constexpr int kBusyTimeoutMs = 30000;
// Run at every LogOn; IF NOT EXISTS leaves an existing table as it is, so a column added here does
// not reach a file that already has the table. AUTOINCREMENT does not reuse ids, which makes the
// order by id the order of insertion.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS contacts("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  first TEXT NOT NULL, last TEXT NOT NULL,"
    "  mobile TEXT NOT NULL, business TEXT NOT NULL, business2 TEXT NOT NULL,"
    "  home TEXT NOT NULL, home2 TEXT NOT NULL, car TEXT NOT NULL, assistant TEXT NOT NULL);";

// A snapshot of the table that holds no connection, so it may outlive its session. A contact added
// later appears only in a folder opened after that.
class SqlFolder : public ContactFolder {
 public:
  explicit SqlFolder(std::vector<Contact> contacts) : contacts_(std::move(contacts)) {}
  int ItemCount() const override { return static_cast<int>(contacts_.size()); }
  std::optional<Contact> Item(int index) const override {
    // Items count from 1: of three contacts, index 3 reads contacts_[2], while 0 and 4 give
    // nothing. An empty folder refuses every index.
    if (index < 1 || index > ItemCount()) return std::nullopt;
    return contacts_[static_cast<size_t>(index - 1)];
  }

 private:
  std::vector<Contact> contacts_;
};

// Owns the connection it is given and closes it when destroyed.
class SqlSession : public ContactSession {
 public:
  explicit SqlSession(sqlite3* db) : db_(db) {}
  ~SqlSession() override { sqlite3_close(db_); }

  std::unique_ptr<ContactFolder> DefaultFolder(int folder) override {
    if (folder != kContactsFolder) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    SqlStatement select(db_,
                        "SELECT first, last, mobile, business, business2, home, home2, car, assistant "
                        "FROM contacts ORDER BY id");
    if (!select.Prepared()) return nullptr;
    std::vector<Contact> contacts;
    while (select.Step() == SQLITE_ROW) {
      Contact c;
      c.firstName = select.Text(0);
      c.lastName = select.Text(1);
      // The order of the SELECT decides the kinds: phones[0] comes from column 2, mobile, and
      // phones[6] from column 8, assistant. The INSERT in Add has to list them in the same order.
      for (size_t k = 0; k < kPhoneKinds; ++k) c.phones[k] = select.Text(static_cast<int>(2 + k));
      contacts.push_back(std::move(c));
    }
    return std::make_unique<SqlFolder>(std::move(contacts));
  }

  bool Add(const Contact& contact) override {
    SqlStatement insert(db_,
                        "INSERT INTO contacts(first, last, mobile, business, business2, home, home2, car, assistant) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert.Prepared()) return false;
    insert.BindText(1, contact.firstName);
    insert.BindText(2, contact.lastName);
    // Parameters count from 1 where result columns count from 0, hence 3 + k here and 2 + k when
    // reading.
    for (size_t k = 0; k < kPhoneKinds; ++k) insert.BindText(static_cast<int>(3 + k), contact.phones[k]);
    return insert.Step() == SQLITE_DONE;
  }

 private:
  sqlite3* db_;
};

}  // namespace

std::unique_ptr<ContactSession> ContactSession::LogOn() {
  Device* device = Device::Current();
  if (device == nullptr) {
    SetLastError(kErrorPathNotFound);
    return nullptr;
  }
  // With NOMUTEX SQLite does not serialize use of the connection, so two threads must not use one
  // session at once.
  sqlite3* db = OpenOwnedDatabase(device->Root() / "contacts.sqlite",
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, kBusyTimeoutMs,
                                  "PRAGMA journal_mode=WAL;");
  // The null test comes first, so the schema runs only on an open database. Both failures share
  // the branch because sqlite3_close accepts null.
  if (db == nullptr || host::SqlExec(db, kSchema) != SQLITE_OK) {
    sqlite3_close(db);
    SetLastError(kErrorGeneric);
    return nullptr;
  }
  return std::make_unique<SqlSession>(db);
}

}  // namespace handset
