// Registry keys and values over the device's registry database.
#include <bit>
#include <cstring>

#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/internal/RegistryDatabase.h"
#include "handset/internal/SqlStatement.h"
#include "handset/internal/SqlTransaction.h"

// Creates, opens, reads, writes, lists and deletes registry keys and values as rows of a SQLite
// database. A RegistryKey owns no database resource, just a root, a path, a row id and the number
// of the database that the id belongs to. The create and open calls end in Descend, the typed
// readers in ReadValue and the typed writers in SetValue. An operation that touches the database
// opens a session, which holds the process-wide connection lock until it goes out of scope, so no
// operation may call another while its own session lives. Changes are made in a transaction that
// first checks the key's row again.
static_assert(std::endian::native == std::endian::little,
              "registry texts are stored as the host's UTF-16, which must be little-endian");

namespace handset {

namespace {

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

// The length counts UTF-16 code units, so a character stored as a surrogate pair uses up two. An
// empty name passes: a value may have one, while SplitKeyPath drops empty key components before
// asking.
bool ValidName(std::u16string_view name, size_t maxLength) {
  return name.size() <= maxLength && name.find(u'\0') == std::u16string_view::npos;
}

// The components of a key path; empty components (leading, trailing or doubled
// backslashes) are skipped. False when a component is not a valid key name.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string_view>& parts) {
  parts.clear();
  size_t start = 0;
  // The bound is inclusive so that the step past the last component ends the loop. For A\\B with a
  // doubled backslash (size 4) start goes 0, 2, 3, 5: "A", an empty part, "B", then out. An empty
  // path gives one empty part, hence success with no components. The parts are views into path, so
  // its text must outlive them.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (!ValidName(part, kMaxKeyNameLength)) return false;
      parts.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

// Whether the key with this id is still there: kErrorSuccess, kErrorKeyDeleted, or why
// the database could not say (a damaged file is no deleted key).
uint32_t KeyState(sqlite3* db, int64_t id, const char* operation, std::u16string_view path) {
  // The schema numbers keys with AUTOINCREMENT, so SQLite does not give a deleted key's id to a
  // later key. A handle that outlives its key therefore finds no row here instead of somebody
  // else's key.
  SqlStatement s(db, "SELECT 1 FROM keys WHERE id = ?1");
  s.Bind(1, id);
  int rc = s.Step();
  if (rc == SQLITE_ROW) return kErrorSuccess;
  if (rc == SQLITE_DONE) return kErrorKeyDeleted;
  return RegistryDatabase::Outcome(db, operation, path, rc);
}

// The child key of parent named name (any case): SQLITE_ROW with id and stored name,
// SQLITE_DONE when there is none, or an error.
int FindChild(sqlite3* db, int64_t parent, std::u16string_view name, int64_t& id, std::u16string& stored) {
  SqlStatement s(db, "SELECT id, name FROM keys WHERE parent = ?1 AND folded = ?2");
  std::string folded = RegistryDatabase::Fold(name);
  s.Bind(1, parent);
  s.BindBlob(2, folded.data(), folded.size());
  int rc = s.Step();
  if (rc == SQLITE_ROW) {
    // Both outputs are written just for SQLITE_ROW; on any other result the caller's id and stored
    // keep their values.
    id = s.Int(0);
    stored = s.Text(1);
  }
  return rc;
}

int InsertChild(sqlite3* db, int64_t parent, std::u16string_view name, int64_t& id) {
  SqlStatement s(db, "INSERT INTO keys(parent, name, folded) VALUES(?1, ?2, ?3)");
  std::string folded = RegistryDatabase::Fold(name);
  s.Bind(1, parent);
  s.BindText(2, name);
  s.BindBlob(3, folded.data(), folded.size());
  int rc = s.Step();
  // The rowid is that of the last insert on this connection. It is surely this row because the
  // caller's session keeps other threads off the connection between the two calls.
  if (rc == SQLITE_DONE) id = sqlite3_last_insert_rowid(db);
  return rc;
}

void AppendComponent(std::u16string& path, std::u16string_view name) {
  if (!path.empty()) path += u'\\';
  path += name;
}

// The checks every operation on an open key starts with.
uint32_t Usable(bool open, uint64_t database, const RegistryDatabase::Session& session) {
  // Tested before the session so that a closed key reports kErrorInvalidHandle even when the
  // database could not be opened either.
  if (!open) return kErrorInvalidHandle;
  if (session.Db() == nullptr) return session.Error();
  // Database 0 marks a root key, whose row exists in every registry.
  if (database != 0 && database != session.Database()) return kErrorInvalidHandle;
  return kErrorSuccess;
}

}  // namespace

RegistryKey::~RegistryKey() = default;

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : root_(other.root_), path_(std::move(other.path_)), open_(other.open_), id_(other.id_),
      database_(other.database_) {
  // The numbers and the flag were only copied by the initialisers. Without this the source would
  // still count as open, with the same id but a path left unspecified by the move.
  other.Close();
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
  // Moving a key onto itself must do nothing, since the Close below would otherwise wipe the key
  // just assigned.
  if (this != &other) {
    root_ = other.root_;
    path_ = std::move(other.path_);
    open_ = other.open_;
    id_ = other.id_;
    database_ = other.database_;
    other.Close();
  }
  return *this;
}

// Forgets the identity of the key and touches no database, so it cannot fail and may be called
// again on a closed key.
void RegistryKey::Close() {
  root_ = 0;
  path_.clear();
  open_ = false;
  id_ = 0;
  database_ = 0;
}

RegistryKey RegistryKey::RootKey(RegistryRoot root) {
  RegistryKey key;
  key.root_ = static_cast<uint32_t>(root);
  // RootId gives 0 for a value outside the enum, which leaves the key closed; Create and Open turn
  // that into kErrorInvalidHandle. No session is needed, because the root ids are fixed by the
  // schema.
  key.id_ = RegistryDatabase::RootId(key.root_);
  key.open_ = key.id_ != 0;
  return key;
}

uint32_t RegistryKey::Create(RegistryRoot root, std::u16string_view subKey, RegistryKey& out,
                             uint32_t* disposition) {
  RegistryKey rootKey = RootKey(root);
  if (!rootKey.IsOpen()) return kErrorInvalidHandle;
  return rootKey.Descend(subKey, true, out, disposition);
}

uint32_t RegistryKey::Open(RegistryRoot root, std::u16string_view subKey, RegistryKey& out) {
  RegistryKey rootKey = RootKey(root);
  if (!rootKey.IsOpen()) return kErrorInvalidHandle;
  return rootKey.Descend(subKey, false, out, nullptr);
}

uint32_t RegistryKey::CreateSubKey(std::u16string_view subKey, RegistryKey& out, uint32_t* disposition) const {
  return Descend(subKey, true, out, disposition);
}

uint32_t RegistryKey::OpenSubKey(std::u16string_view subKey, RegistryKey& out) const {
  return Descend(subKey, false, out, nullptr);
}

// Serves both creating and opening. A first walk without a transaction handles keys that exist,
// and a write transaction is begun just when a component is missing and create is set. With no
// components the result is this key itself, under a new handle.
uint32_t RegistryKey::Descend(std::u16string_view subKey, bool create, RegistryKey& out,
                              uint32_t* disposition) const {
  RegistryKey found;
  // The lambda lets every early return reach the one place below that sets out. Its locals are
  // gone by then: tx ends before session, so the transaction finishes while the connection lock is
  // still held, and out is assigned after the lock is released.
  uint32_t result = [&]() -> uint32_t {
    std::vector<std::u16string_view> parts;
    if (!SplitKeyPath(subKey, parts)) return kErrorInvalidParameter;
    auto session = RegistryDatabase::Open();
    if (uint32_t e = Usable(open_, database_, session)) return e;
    sqlite3* db = session.Db();

    // Walk down as far as the keys exist; most calls open keys that are there.
    int64_t id = id_;
    // The new path is built in a local, because out may be this very key and path_ is still needed
    // for messages and for the second walk.
    std::u16string path = path_;
    size_t depth = 0;
    // Checked even when there are components to walk, so that a deleted starting key gives
    // kErrorKeyDeleted and not kErrorFileNotFound for its first child.
    if (uint32_t e = KeyState(db, id, create ? "CreateKey" : "OpenKey", path_)) return e;
    for (; depth < parts.size(); ++depth) {
      int64_t child = 0;
      std::u16string stored;
      int rc = FindChild(db, id, parts[depth], child, stored);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return RegistryDatabase::Outcome(db, create ? "CreateKey" : "OpenKey", path_, rc);
      id = child;
      // The stored spelling is used, not the caller's: opening SOFTWARE where the key was made as
      // Software gives a path with Software.
      AppendComponent(path, stored);
    }
    bool created = false;
    if (depth < parts.size()) {
      if (!create) return kErrorFileNotFound;
      // Asked after the first walk and before the transaction, so an injected write failure
      // changes nothing and does not hit a call whose keys are all there.
      if (faults::ShouldFail(faults::HostCall::kRegistryWrite)) return kErrorWriteFault;
      SqlTransaction tx(db);
      if (tx.BeginResult() != SQLITE_OK) return RegistryDatabase::Outcome(db, create ? "CreateKey" : "OpenKey", path_, tx.BeginResult());
      // Another process may have created or deleted keys since the walk: walk again
      // under the write lock.
      id = id_;
      path = path_;
      if (uint32_t e = KeyState(db, id, "CreateKey", path_)) return e;
      // Starts from the first component again, not from depth, since a key found by the first walk
      // may have been deleted meanwhile. Missing parents are inserted on the way, and as all
      // inserts share one transaction, a path is committed whole.
      for (std::u16string_view part : parts) {
        int64_t child = 0;
        std::u16string stored;
        int rc = FindChild(db, id, part, child, stored);
        if (rc == SQLITE_DONE) {
          rc = InsertChild(db, id, part, child);
          if (rc != SQLITE_DONE) return RegistryDatabase::Outcome(db, create ? "CreateKey" : "OpenKey", path_, rc);
          // A new row keeps the caller's spelling, so this equals what a later FindChild would
          // return.
          stored = std::u16string(part);
          created = true;
        } else if (rc == SQLITE_ROW) {
          // The flag ends up describing the last component. For A\B with A present and B missing
          // it is false after A and true after B. If another process has made both since the first
          // walk, it stays false and the caller is told the key existed.
          created = false;
        } else {
          return RegistryDatabase::Outcome(db, create ? "CreateKey" : "OpenKey", path_, rc);
        }
        id = child;
        AppendComponent(path, stored);
      }
      if (int rc = tx.Commit(); rc != SQLITE_OK) return RegistryDatabase::Outcome(db, create ? "CreateKey" : "OpenKey", path_, rc);
    }
    found.root_ = root_;
    found.path_ = std::move(path);
    found.open_ = true;
    found.id_ = id;
    // Records the session's number even when this key is a root with 0, so the id found is tied to
    // the database it came from.
    found.database_ = session.Database();
    if (disposition != nullptr) *disposition = created ? kRegCreatedNewKey : kRegOpenedExistingKey;
    return kErrorSuccess;
  }();
  // A failure closes out so that no old key is used by mistake. The exception is out being this
  // key: after a failed key.OpenSubKey(name, key) the key still refers to where it was.
  if (result == kErrorSuccess)
    out = std::move(found);
  else if (&out != this)
    out.Close();
  return result;
}

// Works in the two-call style: a null data asks for the size, then a buffer of that size gets the
// bytes. With 4 bytes stored and *size 2, the buffer is left alone, *size becomes 4 and
// kErrorMoreData is returned, with the type already filled in.
uint32_t RegistryKey::QueryValue(std::u16string_view name, uint32_t* type, void* data, uint32_t* size) const {
  if (data != nullptr && size == nullptr) return kErrorInvalidParameter;
  uint32_t storedType = kRegNone;
  std::vector<uint8_t> bytes;
  if (uint32_t e = ReadValue(name, storedType, bytes)) return e;
  // The size is reported in 32 bits, so a longer value is refused here before the cast could cut
  // its length.
  if (bytes.size() > UINT32_MAX) return kErrorGeneric;
  const auto length = static_cast<uint32_t>(bytes.size());
  if (type != nullptr) *type = storedType;
  if (data == nullptr) {
    if (size != nullptr) *size = length;
    return kErrorSuccess;
  }
  // size cannot be null here: data is not null, and that pair was refused at the top.
  if (*size < length) {
    *size = length;
    return kErrorMoreData;
  }
  if (length > 0) std::memcpy(data, bytes.data(), length);
  *size = length;
  return kErrorSuccess;
}

uint32_t RegistryKey::ReadValue(std::u16string_view name, uint32_t& type, std::vector<uint8_t>& data) const {
  if (!ValidName(name, kMaxValueNameLength)) return kErrorInvalidParameter;
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  SqlStatement s(db, "SELECT type, data FROM registry_values WHERE key = ?1 AND folded = ?2");
  std::string folded = RegistryDatabase::Fold(name);
  s.Bind(1, id_);
  s.BindBlob(2, folded.data(), folded.size());
  int rc = s.Step();
  if (rc == SQLITE_DONE) {
    // No row means either that the value is missing or that the whole key is gone, because
    // DeleteSubKey removes values with their key. The extra query is made just on this path, so a
    // successful read costs one statement.
    uint32_t e = KeyState(db, id_, "ReadValue", path_);
    return e == kErrorSuccess ? kErrorFileNotFound : e;
  }
  if (rc != SQLITE_ROW) return RegistryDatabase::Outcome(db, "ReadValue", path_, rc);
  size_t length = 0;
  const uint8_t* bytes = s.Blob(1, length);
  type = static_cast<uint32_t>(s.Int(0));
  data.assign(bytes, bytes + length);
  return kErrorSuccess;
}

uint32_t RegistryKey::SetValue(std::u16string_view name, uint32_t type, const void* data, uint32_t size) const {
  if (!ValidName(name, kMaxValueNameLength)) return kErrorInvalidParameter;
  if (data == nullptr && size > 0) return kErrorInvalidParameter;
  // A DWORD of another size would be misread by every reader of the value.
  if (type == kRegDword && size != 4) return kErrorInvalidParameter;
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  if (faults::ShouldFail(faults::HostCall::kRegistryWrite)) return kErrorWriteFault;

  SqlTransaction tx(db);
  if (tx.BeginResult() != SQLITE_OK) return RegistryDatabase::Outcome(db, "SetValue", path_, tx.BeginResult());
  // Without this check a value could be written under a key another process deleted.
  if (uint32_t e = KeyState(db, id_, "SetValue", path_)) return e;
  // An existing value is replaced in place. The update leaves the name column alone, so a value
  // first written as Count and then as COUNT keeps the spelling Count in listings.
  SqlStatement s(db,
                 "INSERT INTO registry_values(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  std::string folded = RegistryDatabase::Fold(name);
  s.Bind(1, id_);
  s.BindText(2, name);
  s.BindBlob(3, folded.data(), folded.size());
  s.Bind(4, type);
  s.BindBlob(5, data, size);
  int rc = s.Step();
  if (rc != SQLITE_DONE) return RegistryDatabase::Outcome(db, "SetValue", path_, rc);
  // Success is reported only after the commit; Outcome turns SQLITE_OK into kErrorSuccess and a
  // failed commit into its error.
  return RegistryDatabase::Outcome(db, "SetValue", path_, tx.Commit());
}

uint32_t RegistryKey::DeleteValue(std::u16string_view name) const {
  if (!ValidName(name, kMaxValueNameLength)) return kErrorInvalidParameter;
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  if (faults::ShouldFail(faults::HostCall::kRegistryWrite)) return kErrorWriteFault;

  SqlTransaction tx(db);
  if (tx.BeginResult() != SQLITE_OK) return RegistryDatabase::Outcome(db, "DeleteValue", path_, tx.BeginResult());
  if (uint32_t e = KeyState(db, id_, "DeleteValue", path_)) return e;
  SqlStatement s(db, "DELETE FROM registry_values WHERE key = ?1 AND folded = ?2");
  std::string folded = RegistryDatabase::Fold(name);
  s.Bind(1, id_);
  s.BindBlob(2, folded.data(), folded.size());
  int rc = s.Step();
  if (rc != SQLITE_DONE) return RegistryDatabase::Outcome(db, "DeleteValue", path_, rc);
  // Counts the rows removed by the DELETE just run. The primary key on key and folded name allows
  // 0 or 1, so 0 means there was no such value, and the call returns before committing.
  if (sqlite3_changes(db) == 0) return kErrorFileNotFound;
  return RegistryDatabase::Outcome(db, "DeleteValue", path_, tx.Commit());
}

uint32_t RegistryKey::DeleteSubKey(std::u16string_view subKey) const {
  std::vector<std::u16string_view> parts;
  if (!SplitKeyPath(subKey, parts)) return kErrorInvalidParameter;
  // This key itself (and a root above all) is not deleted through an empty name.
  if (parts.empty()) return kErrorInvalidParameter;
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  if (faults::ShouldFail(faults::HostCall::kRegistryWrite)) return kErrorWriteFault;

  SqlTransaction tx(db);
  if (tx.BeginResult() != SQLITE_OK) return RegistryDatabase::Outcome(db, "DeleteSubKey", path_, tx.BeginResult());
  int64_t id = id_;
  if (uint32_t e = KeyState(db, id, "DeleteSubKey", path_)) return e;
  // Each component must exist; the first missing one ends the call before anything is deleted.
  // Since parts is not empty, id ends on a key below this one.
  for (std::u16string_view part : parts) {
    int64_t child = 0;
    std::u16string stored;
    int rc = FindChild(db, id, part, child, stored);
    if (rc == SQLITE_DONE) return kErrorFileNotFound;
    if (rc != SQLITE_ROW) return RegistryDatabase::Outcome(db, "DeleteSubKey", path_, rc);
    id = child;
  }
  // The key and every key below it, with their values.
  const char* const statements[] = {
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
      "  SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
      "DELETE FROM registry_values WHERE key IN tree",
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
      "  SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
      "DELETE FROM keys WHERE id IN tree",
  };
  // Values go first: both statements find the subtree through the rows in keys, which the second
  // one removes. In the opposite order the values of the subkeys could no longer be found.
  for (const char* sql : statements) {
    SqlStatement s(db, sql);
    s.Bind(1, id);
    int rc = s.Step();
    if (rc != SQLITE_DONE) return RegistryDatabase::Outcome(db, "DeleteSubKey", path_, rc);
  }
  return RegistryDatabase::Outcome(db, "DeleteSubKey", path_, tx.Commit());
}

uint32_t RegistryKey::EnumSubKey(uint32_t index, std::u16string& name) const {
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  // Sorting by the folded name ignores case, and as Fold puts the high byte first, the order is
  // that of the upper-cased UTF-16 units. The index is a position at the time of the call: once
  // item 0 is deleted, the former item 1 is item 0, so a caller deleting as it lists should not
  // advance.
  SqlStatement s(db, "SELECT name FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  s.Bind(1, id_);
  s.Bind(2, index);
  int rc = s.Step();
  if (rc == SQLITE_DONE) {
    uint32_t e = KeyState(db, id_, "EnumSubKey", path_);
    return e == kErrorSuccess ? kErrorNoMoreItems : e;
  }
  if (rc != SQLITE_ROW) return RegistryDatabase::Outcome(db, "EnumSubKey", path_, rc);
  name = s.Text(0);
  return kErrorSuccess;
}

// Orders and numbers values as EnumSubKey does subkeys. A null type or data means that the caller
// does not want that part.
uint32_t RegistryKey::EnumValue(uint32_t index, std::u16string& name, uint32_t* type,
                                std::vector<uint8_t>* data) const {
  auto session = RegistryDatabase::Open();
  if (uint32_t e = Usable(open_, database_, session)) return e;
  sqlite3* db = session.Db();
  SqlStatement s(db,
                 "SELECT name, type, data FROM registry_values WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
  s.Bind(1, id_);
  s.Bind(2, index);
  int rc = s.Step();
  if (rc == SQLITE_DONE) {
    // Tells the end of the list from a key deleted during the listing, which would otherwise look
    // like a normal end.
    uint32_t e = KeyState(db, id_, "EnumValue", path_);
    return e == kErrorSuccess ? kErrorNoMoreItems : e;
  }
  if (rc != SQLITE_ROW) return RegistryDatabase::Outcome(db, "EnumValue", path_, rc);
  name = s.Text(0);
  if (type != nullptr) *type = static_cast<uint32_t>(s.Int(1));
  if (data != nullptr) {
    size_t length = 0;
    const uint8_t* bytes = s.Blob(2, length);
    data->assign(bytes, bytes + length);
  }
  return kErrorSuccess;
}

uint32_t RegistryKey::GetDword(std::u16string_view name, uint32_t& value) const {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (uint32_t e = ReadValue(name, type, data)) return e;
  // The type alone is not enough, since the copy below reads exactly 4 bytes. On this error value
  // keeps what it held.
  if (type != kRegDword || data.size() != 4) return kErrorUnsupportedType;
  std::memcpy(&value, data.data(), 4);
  return kErrorSuccess;
}

uint32_t RegistryKey::SetDword(std::u16string_view name, uint32_t value) const {
  // Stores the bytes as they lie in memory, so 8 becomes 08 00 00 00 on the little-endian host
  // required above.
  return SetValue(name, kRegDword, &value, sizeof value);
}

uint32_t RegistryKey::GetString(std::u16string_view name, std::u16string& value) const {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (uint32_t e = ReadValue(name, type, data)) return e;
  if (type != kRegSz) return kErrorUnsupportedType;
  // Halving drops an odd last byte: 5 stored bytes give 2 units. NULs inside the text are kept;
  // only those at the end are removed.
  std::u16string text(data.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
  // The stored text ends with its terminator; a writer may have stored several or none.
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  value = std::move(text);
  return kErrorSuccess;
}

uint32_t RegistryKey::SetString(std::u16string_view name, std::u16string_view value) const {
  std::u16string terminated(value);
  terminated.push_back(u'\0');
  // The terminator is counted: "ab" is stored as 3 units, 6 bytes. The check that follows keeps
  // the 32-bit cast from cutting the size.
  size_t bytes = terminated.size() * sizeof(char16_t);
  if (bytes > UINT32_MAX) return kErrorInvalidParameter;
  return SetValue(name, kRegSz, terminated.data(), static_cast<uint32_t>(bytes));
}

std::u16string RegistryKey::FullPath() const {
  // A closed key gives an empty text; a root key gives just its name, with no backslash.
  if (!open_) return {};
  std::u16string path = RegistryRootName(static_cast<RegistryRoot>(root_));
  if (!path_.empty()) {
    path += u'\\';
    path += path_;
  }
  return path;
}

uint32_t DeleteRegistryKey(RegistryRoot root, std::u16string_view subKey) {
  RegistryKey key;
  // An empty path opens the root itself. An empty subKey is then refused by DeleteSubKey, so a
  // root cannot be deleted this way.
  uint32_t e = RegistryKey::Open(root, u"", key);
  if (e != kErrorSuccess) return e;
  return key.DeleteSubKey(subKey);
}

bool ParseRegistryRoot(std::u16string_view text, RegistryRoot& root) {
  struct Name {
    const char16_t* longName;
    const char16_t* shortName;
    RegistryRoot root;
  };
  static const Name kNames[] = {
      {u"HKEY_CLASSES_ROOT", u"HKCR", RegistryRoot::kClassesRoot},
      {u"HKEY_CURRENT_USER", u"HKCU", RegistryRoot::kCurrentUser},
      {u"HKEY_LOCAL_MACHINE", u"HKLM", RegistryRoot::kLocalMachine},
  };
  for (const Name& n : kNames) {
    // The whole text must be a root name: hkcu matches, HKCU\Software does not. On failure root is
    // not written.
    if (EqualsNoCase(text, n.longName) || EqualsNoCase(text, n.shortName)) {
      root = n.root;
      return true;
    }
  }
  return false;
}

std::u16string RegistryRootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot: return u"HKEY_CLASSES_ROOT";
    case RegistryRoot::kCurrentUser: return u"HKEY_CURRENT_USER";
    case RegistryRoot::kLocalMachine: return u"HKEY_LOCAL_MACHINE";
  }
  // Reached when a number outside the enum was cast to RegistryRoot.
  return u"";
}

}  // namespace handset
