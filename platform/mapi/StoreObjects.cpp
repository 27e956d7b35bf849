// The session, stores, folders, messages and tables of the message store over its
// database. Every change is one write transaction, so processes that use the store at the
// same time each see it whole and lose nothing.
#include "handset/internal/StoreObjects.h"

#include <optional>
#include <vector>

#include "handset/FaultPoints.h"
#include "handset/internal/SqlStatement.h"
#include "handset/internal/SqlTransaction.h"
#include "handset/internal/StoreNavigation.h"
#include "PropBlock.h"
#include "StoreDatabase.h"

namespace handset::mapi {

namespace {

using DbPtr = std::shared_ptr<StoreDatabase>;

// Longest folder name and longest text property the store takes, in UTF-16 units.
constexpr size_t kMaxFolderName = 255;
// Counted without the terminator: SetProps takes a text of 65536 units and refuses one of 65537.
constexpr size_t kMaxText = 64 * 1024;

// Every object answers for IUnknown alone.
template <class Interface>
using Counted = com::Counted<Interface>;

Value Text(uint32_t tag, std::u16string text) {
  Value v;
  v.tag = tag;
  v.text = std::move(text);
  return v;
}
Value Bytes(uint32_t tag, std::string bytes) {
  Value v;
  v.tag = tag;
  v.bytes = std::move(bytes);
  return v;
}
Value Number(uint32_t tag, int32_t number) {
  Value v;
  v.tag = tag;
  v.number = number;
  return v;
}

// The properties of one object, all it has; nullopt when it no longer exists.
std::optional<Values> ReadObject(sqlite3* db, EntryKind kind, int64_t id) {
  Values all;
  switch (kind) {
    case EntryKind::kStore: {
      SqlStatement s(db, "SELECT name FROM stores WHERE id = ?");
      s.Bind(1, id);
      if (s.Step() != SQLITE_ROW) return std::nullopt;
      all.push_back(Text(kPrDisplayName, s.Text(0)));
      all.push_back(Bytes(kPrEntryId, MakeEntryId(EntryKind::kStore, id)));
      // Indexed by the role column, so its order must stay in step with the roles in
      // kStandardFolders in StoreDatabase.cpp.
      static const uint32_t kRoleTags[] = {kPrDraftsEntryId, kPrOutboxEntryId, kPrInboxEntryId, kPrSentItemsEntryId,
                                           kPrDeletedItemsEntryId};
      // The range in the WHERE clause keeps the index within the five entries of kRoleTags; role
      // -1 must not reach it.
      SqlStatement f(db, "SELECT id, role FROM folders WHERE store = ? AND role BETWEEN 0 AND 4");
      f.Bind(1, id);
      while (f.Step() == SQLITE_ROW)
        all.push_back(Bytes(kRoleTags[f.Int(1)], MakeEntryId(EntryKind::kFolder, f.Int(0))));
      return all;
    }
    case EntryKind::kFolder: {
      SqlStatement s(db, "SELECT name, parent FROM folders WHERE id = ?");
      s.Bind(1, id);
      if (s.Step() != SQLITE_ROW) return std::nullopt;
      all.push_back(Text(kPrDisplayName, s.Text(0)));
      all.push_back(Bytes(kPrEntryId, MakeEntryId(EntryKind::kFolder, id)));
      // A store's root has a NULL parent, which reads as 0, so it gets no parent property instead
      // of an identifier for row 0.
      if (s.Int(1) != 0) all.push_back(Bytes(kPrParentEntryId, MakeEntryId(EntryKind::kFolder, s.Int(1))));
      return all;
    }
    case EntryKind::kMessage: {
      SqlStatement s(db,
                     "SELECT folder, sender, sender IS NULL, subject, body, flags, search_key FROM messages "
                     "WHERE id = ?");
      s.Bind(1, id);
      if (s.Step() != SQLITE_ROW) return std::nullopt;
      all.push_back(Bytes(kPrEntryId, MakeEntryId(EntryKind::kMessage, id)));
      all.push_back(Bytes(kPrParentEntryId, MakeEntryId(EntryKind::kFolder, s.Int(0))));
      // Column 2 tells a NULL sender from an empty one: NULL leaves the property out, an empty
      // text keeps it.
      if (s.Int(2) == 0) all.push_back(Text(kPrSenderEmailAddress, s.Text(1)));
      all.push_back(Text(kPrSubject, s.Text(3)));
      all.push_back(Text(kPrBody, s.Text(4)));
      all.push_back(Number(kPrMessageFlags, static_cast<int32_t>(s.Int(5))));
      size_t size = 0;
      const uint8_t* key = s.Blob(6, size);
      if (key != nullptr) all.push_back(Bytes(kPrSearchKey, std::string(reinterpret_cast<const char*>(key), size)));
      return all;
    }
  }
  return std::nullopt;
}

// The asked tags out of all of an object's properties; `missing` tells whether any is not there.
Values Select(const Values& all, const PropTagArray* tags, bool& missing) {
  // Entry i of the result answers tags->tags[i], with a placeholder where the property is absent,
  // so count and order match the request. tags must not be null; GetPropsOf deals with null before
  // it calls.
  Values chosen;
  missing = false;
  for (uint32_t i = 0; i < tags->count; ++i) {
    uint32_t tag = tags->tags[i];
    const Value* found = nullptr;
    for (const Value& v : all) {
      if (v.tag == tag) found = &v;
    }
    if (found != nullptr) {
      chosen.push_back(*found);
    } else {
      chosen.push_back(Value::Missing(tag));
      missing = true;
    }
  }
  return chosen;
}

// Serves GetProps of the message, folder and store objects. The outputs are cleared before the
// read, so a missing object leaves 0 and null. Each call reads the database again, so changes
// saved by another process show up.
HResult GetPropsOf(sqlite3* db, EntryKind kind, int64_t id, const PropTagArray* tags, uint32_t* count,
                   PropValue** values) {
  if (count == nullptr || values == nullptr) return com::kEInvalidArg;
  *count = 0;
  *values = nullptr;
  std::optional<Values> all = ReadObject(db, kind, id);
  if (!all) return kMapiENotFound;
  bool missing = false;
  Values chosen = tags == nullptr ? *all : Select(*all, tags, missing);
  PropValue* block = PackValues(chosen);
  if (block == nullptr) return com::kEOutOfMemory;
  *count = static_cast<uint32_t>(chosen.size());
  *values = block;
  // An absent property is a warning, not a failure: three tags with one absent give a count of 3,
  // one placeholder among the values, and kMapiWErrorsReturned.
  return missing ? kMapiWErrorsReturned : com::kSOk;
}

// A table of objects of one kind, taken when the table is made; each row's properties are
// read when the row is read, and a row whose object is gone by then is passed over.
class TableObject final : public Counted<Table> {
 public:
  TableObject(DbPtr db, EntryKind kind, std::vector<int64_t> ids) : db_(std::move(db)), kind_(kind), ids_(std::move(ids)) {
    columns_ = {kPrEntryId};
  }
  // Copies the tags, so the caller's array may go after the call. The position stays, so new
  // columns apply from the next unread row on.
  HResult SetColumns(const PropTagArray* columns, uint32_t) override {
    if (columns == nullptr) return com::kEInvalidArg;
    columns_.assign(columns->tags, columns->tags + columns->count);
    return com::kSOk;
  }
  HResult QueryRows(int32_t count, uint32_t, RowSet** rows) override {
    if (rows == nullptr || count < 0) return com::kEInvalidArg;
    *rows = nullptr;
    std::vector<Values> taken;
    // Builds the tag list that Select expects, a count followed by the tags: three columns take 4
    // * (3 + 1) = 16 bytes.
    std::vector<uint8_t> tagBlock(sizeof(uint32_t) * (columns_.size() + 1));
    auto* tags = reinterpret_cast<PropTagArray*>(tagBlock.data());
    tags->count = static_cast<uint32_t>(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) tags->tags[i] = columns_[i];
    // The position moves past a vanished row without adding to taken. With ids 4, 5 and 6, object
    // 5 deleted and a count of 2, the call gives rows 4 and 6, and the next call finds none left.
    while (taken.size() < static_cast<size_t>(count) && next_ < ids_.size()) {
      std::optional<Values> all = ReadObject(db_->Handle(), kind_, ids_[next_++]);
      if (!all) continue;
      bool missing = false;
      taken.push_back(Select(*all, tags, missing));
    }
    RowSet* set = PackRows(taken);
    if (set == nullptr) return com::kEOutOfMemory;
    *rows = set;
    return com::kSOk;
  }
  // Counts the ids taken when the table was made, so the number stays the same as rows are read or
  // objects deleted, and can exceed the rows QueryRows yields.
  HResult GetRowCount(uint32_t, uint32_t* count) override {
    if (count == nullptr) return com::kEInvalidArg;
    *count = static_cast<uint32_t>(ids_.size());
    return com::kSOk;
  }

 private:
  DbPtr db_;
  EntryKind kind_;
  std::vector<int64_t> ids_;
  std::vector<uint32_t> columns_;
  // Index of the next id to read. It only moves forward, so starting over takes a new table.
  size_t next_ = 0;
};

// Collects the first column of each row. A key of 0 means the statement has no parameter to bind,
// which works because row ids start at 1.
std::vector<int64_t> Ids(sqlite3* db, const char* sql, int64_t key) {
  std::vector<int64_t> ids;
  SqlStatement s(db, sql);
  if (key != 0) s.Bind(1, key);
  while (s.Step() == SQLITE_ROW) ids.push_back(s.Int(0));
  return ids;
}

bool FolderExists(sqlite3* db, int64_t id) {
  SqlStatement s(db, "SELECT 1 FROM folders WHERE id = ?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW;
}

// Gives 0 for a folder that does not exist. No store has that id, so one lookup both tests for the
// folder and finds its store.
int64_t StoreOfFolder(sqlite3* db, int64_t id) {
  SqlStatement s(db, "SELECT store FROM folders WHERE id = ?");
  s.Bind(1, id);
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

// Holds property values in memory until SaveChanges writes them. An id_ of 0 means there is no row
// yet; the first successful save sets it, and later saves update that row.
class MessageObject final : public Counted<Message> {
 public:
  // id 0: a new message of `folder`, stored by SaveChanges.
  MessageObject(DbPtr db, int64_t id, int64_t folder) : db_(std::move(db)), id_(id), folder_(folder) {}

  HResult GetProps(const PropTagArray* tags, uint32_t, uint32_t* count, PropValue** values) override {
    // Before the first save there is no row to read. Afterwards the properties come from the
    // database, without values still waiting for SaveChanges.
    if (id_ == 0) return kMapiENotFound;
    return GetPropsOf(db_->Handle(), EntryKind::kMessage, id_, tags, count, values);
  }
  HResult SetProps(uint32_t count, const PropValue* values) override {
    if (values == nullptr && count != 0) return com::kEInvalidArg;
    for (uint32_t i = 0; i < count; ++i) {
      const PropValue& p = values[i];
      // Flags are handled first because their value is a number, with no text pointer for the
      // checks below to test.
      if (p.tag == kPrMessageFlags) {
        flags_ = p.value.number;
        continue;
      }
      if (p.tag != kPrSenderEmailAddress && p.tag != kPrSubject && p.tag != kPrBody) return kMapiENoAccess;
      if (p.value.text == nullptr) return com::kEInvalidArg;
      std::u16string text(p.value.text);
      if (text.size() > kMaxText) return com::kEInvalidArg;
      if (p.tag == kPrSenderEmailAddress) sender_ = std::move(text);
      if (p.tag == kPrSubject) subject_ = std::move(text);
      if (p.tag == kPrBody) body_ = std::move(text);
    }
    return com::kSOk;
  }
  HResult SaveChanges(uint32_t) override {
    sqlite3* db = db_->Handle();
    SqlTransaction tx(db);
    if (tx.BeginResult() != SQLITE_OK) return kMapiECallFailed;
    if (id_ == 0) {
      // Looked up again inside the transaction, as the folder may have been deleted since
      // CreateMessage; with foreign keys off, the insert itself would not notice.
      if (!FolderExists(db, folder_)) return kMapiENotFound;
      SqlStatement insert(db, "INSERT INTO messages(folder, sender, subject, body, flags) VALUES(?, ?, ?, ?, ?)");
      insert.Bind(1, folder_);
      // A parameter left unbound is NULL in SQLite, so a message without a sender stores NULL.
      if (sender_) insert.BindText(2, *sender_);
      insert.BindText(3, subject_.value_or(u""));
      insert.BindText(4, body_.value_or(u""));
      insert.Bind(5, flags_.value_or(0));
      if (insert.Step() != SQLITE_DONE) return kMapiECallFailed;
      int64_t id = sqlite3_last_insert_rowid(db);
      // The search key names the message wherever it is copied or moved later.
      std::string key = MakeEntryId(EntryKind::kMessage, id);
      // The key contains the row id, which is known only after the insert, hence a second
      // statement. Both commit together, so no other process meets a message without its key.
      SqlStatement keyed(db, "UPDATE messages SET search_key = ? WHERE id = ?");
      keyed.BindBlob(1, key.data(), key.size());
      keyed.Bind(2, id);
      if (keyed.Step() != SQLITE_DONE) return kMapiECallFailed;
      if (tx.Commit() != SQLITE_OK) return kMapiECallFailed;
      // Set after the commit, so a failed save leaves the object new and another SaveChanges
      // inserts again.
      id_ = id;
      return com::kSOk;
    }
    // Unbound parameters are NULL and keep the stored value. With just a subject staged, ?1 is 0,
    // ?3 is the text, and ?4 and ?5 are NULL, so the subject alone changes.
    SqlStatement update(db,
                        "UPDATE messages SET sender = CASE WHEN ?1 THEN ?2 ELSE sender END,"
                        " subject = COALESCE(?3, subject), body = COALESCE(?4, body), flags = COALESCE(?5, flags)"
                        " WHERE id = ?6");
    update.Bind(1, sender_.has_value());
    if (sender_) update.BindText(2, *sender_);
    if (subject_) update.BindText(3, *subject_);
    if (body_) update.BindText(4, *body_);
    if (flags_) update.Bind(5, *flags_);
    update.Bind(6, id_);
    if (update.Step() != SQLITE_DONE) return kMapiECallFailed;
    // SQLite counts matched rows even when their values stay the same, so 0 means the message has
    // been deleted.
    if (sqlite3_changes(db) == 0) return kMapiENotFound;
    return tx.Commit() == SQLITE_OK ? com::kSOk : kMapiECallFailed;
  }

 private:
  DbPtr db_;
  int64_t id_;
  // Where the first save inserts the message. Updates do not use it, so saving a message that was
  // moved meanwhile leaves it in its new folder.
  int64_t folder_;
  // An unset value leaves the stored one alone; a set but empty text overwrites it.
  std::optional<std::u16string> sender_, subject_, body_;
  std::optional<int32_t> flags_;
};

// The row id of a folder named by its own entry identifier; 0 when it has none.
int64_t DestinationFolder(Folder* folder) {
  std::optional<std::string> id = BinaryProp(folder, kPrEntryId);
  if (!id) return 0;
  // The kind check turns the identifier of a store or message into 0, which CopyMessages refuses.
  return ParseEntryId(static_cast<uint32_t>(id->size()), reinterpret_cast<const uint8_t*>(id->data()),
                      EntryKind::kFolder);
}

// Holds just a row id, and the folder may be deleted while the object lives. Methods that depend
// on the row therefore look for it again, and those that write do so inside their transaction.
class FolderObject final : public Counted<Folder> {
 public:
  FolderObject(DbPtr db, int64_t id) : db_(std::move(db)), id_(id) {}

  HResult GetProps(const PropTagArray* tags, uint32_t, uint32_t* count, PropValue** values) override {
    return GetPropsOf(db_->Handle(), EntryKind::kFolder, id_, tags, count, values);
  }
  HResult SetProps(uint32_t, const PropValue*) override { return kMapiENoAccess; }
  // Nothing is staged on a folder: CreateFolder, CopyMessages and the delete methods commit their
  // own changes.
  HResult SaveChanges(uint32_t) override { return com::kSOk; }

  HResult GetContentsTable(uint32_t, Table** table) override {
    if (table == nullptr) return com::kEInvalidArg;
    *table = nullptr;
    // Tells a deleted folder from an empty one, since the id query returns no rows for either.
    if (!FolderExists(db_->Handle(), id_)) return kMapiENotFound;
    *table = new TableObject(db_, EntryKind::kMessage,
                             Ids(db_->Handle(), "SELECT id FROM messages WHERE folder = ? ORDER BY id", id_));
    return com::kSOk;
  }
  HResult GetHierarchyTable(uint32_t, Table** table) override {
    if (table == nullptr) return com::kEInvalidArg;
    *table = nullptr;
    if (!FolderExists(db_->Handle(), id_)) return kMapiENotFound;
    *table = new TableObject(db_, EntryKind::kFolder,
                             Ids(db_->Handle(), "SELECT id FROM folders WHERE parent = ? ORDER BY id", id_));
    return com::kSOk;
  }

  HResult CreateFolder(uint32_t, const char16_t* name, const char16_t*, const com::Guid*, uint32_t flags,
                       Folder** folder) override {
    if (folder == nullptr || name == nullptr) return com::kEInvalidArg;
    *folder = nullptr;
    std::u16string text(name);
    if (text.empty() || text.size() > kMaxFolderName || text.find(u'\\') != std::u16string::npos)
      return com::kEInvalidArg;
    sqlite3* db = db_->Handle();
    // The look and the insert are one transaction, so two processes asking at once for
    // the same new folder get one folder.
    SqlTransaction tx(db);
    if (tx.BeginResult() != SQLITE_OK) return kMapiECallFailed;
    // Also serves as the existence check. The new folder inherits its parent's store, which
    // OpenEntry later compares.
    int64_t store = StoreOfFolder(db, id_);
    if (store == 0) return kMapiENotFound;
    // Compares as the folder_names index does. NOCASE folds ASCII letters alone, so "Work" finds
    // "WORK", but "É" and "é" are two folders.
    SqlStatement find(db, "SELECT id FROM folders WHERE parent = ? AND name = ? COLLATE NOCASE");
    find.Bind(1, id_);
    find.BindText(2, text);
    int64_t id = 0;
    if (find.Step() == SQLITE_ROW) {
      // Without kOpenIfExists a taken name is an error; with it the caller gets the existing
      // folder, in whatever case its name was stored.
      if ((flags & kOpenIfExists) == 0) return kMapiECollision;
      id = find.Int(0);
    } else {
      SqlStatement insert(db, "INSERT INTO folders(store, parent, name, role) VALUES(?, ?, ?, -1)");
      insert.Bind(1, store);
      insert.Bind(2, id_);
      insert.BindText(3, text);
      if (insert.Step() != SQLITE_DONE) return kMapiECallFailed;
      id = sqlite3_last_insert_rowid(db);
    }
    if (tx.Commit() != SQLITE_OK) return kMapiECallFailed;
    *folder = new FolderObject(db_, id);
    return com::kSOk;
  }

  // Writes nothing: the row appears at the message's first successful SaveChanges, and an object
  // released before that leaves no trace.
  HResult CreateMessage(const com::Guid*, uint32_t, Message** message) override {
    if (message == nullptr) return com::kEInvalidArg;
    *message = nullptr;
    if (!FolderExists(db_->Handle(), id_)) return kMapiENotFound;
    *message = new MessageObject(db_, 0, id_);
    return com::kSOk;
  }

  HResult CopyMessages(const EntryList* messages, const com::Guid*, Folder* to, uintptr_t, void*,
                       uint32_t flags) override {
    faults::Reached(faults::Point::kStoreCopyMessages);
    if (messages == nullptr || to == nullptr || (messages->count != 0 && messages->ids == nullptr))
      return com::kEInvalidArg;
    // The destination may come from another copy of the store's code (a library of its
    // own), so it is known by its entry identifier, not by its type.
    int64_t destinationId = DestinationFolder(to);
    if (destinationId == 0) return com::kEInvalidArg;
    sqlite3* db = db_->Handle();
    SqlTransaction tx(db);
    if (tx.BeginResult() != SQLITE_OK) return kMapiECallFailed;
    if (!FolderExists(db, id_) || !FolderExists(db, destinationId)) return kMapiENotFound;
    uint32_t done = 0;
    for (uint32_t i = 0; i < messages->count; ++i) {
      int64_t id = ParseEntryId(messages->ids[i].size, messages->ids[i].bytes, EntryKind::kMessage);
      // A malformed identifier, or one of another kind, is passed over and stays out of the count
      // without ending the batch.
      if (id == 0) continue;
      // Both statements take the same three parameters and touch a message just when it is in this
      // folder. A move keeps the row and its identifier; a copy is a new row with a new identifier
      // but the same search key.
      SqlStatement step(db, (flags & kMessageMove) != 0
                                ? "UPDATE messages SET folder = ?1 WHERE id = ?2 AND folder = ?3"
                                : "INSERT INTO messages(folder, sender, subject, body, flags, search_key) "
                                  "SELECT ?1, sender, subject, body, flags, search_key FROM messages "
                                  "WHERE id = ?2 AND folder = ?3");
      step.Bind(1, destinationId);
      step.Bind(2, id);
      step.Bind(3, id_);
      if (step.Step() != SQLITE_DONE) return kMapiECallFailed;
      // A statement that matches nothing still ends with SQLITE_DONE, so the change count tells
      // whether the message was there. In a move to another folder, an id listed twice counts
      // once, as the second try no longer finds it here.
      if (sqlite3_changes(db) > 0) ++done;
    }
    if (tx.Commit() != SQLITE_OK) return kMapiECallFailed;
    // Two of three done gives the partial warning, none of three gives kMapiENotFound. An empty
    // list has 0 of 0 done and succeeds, which is why equality is tested first.
    if (done == messages->count) return com::kSOk;
    return done == 0 ? kMapiENotFound : kMapiWPartialCompletion;
  }

  HResult DeleteMessages(const EntryList* messages, uintptr_t, void*, uint32_t) override {
    faults::Reached(faults::Point::kStoreDeleteMessages);
    if (messages == nullptr || (messages->count != 0 && messages->ids == nullptr)) return com::kEInvalidArg;
    sqlite3* db = db_->Handle();
    SqlTransaction tx(db);
    if (tx.BeginResult() != SQLITE_OK) return kMapiECallFailed;
    if (!FolderExists(db, id_)) return kMapiENotFound;
    uint32_t done = 0;
    for (uint32_t i = 0; i < messages->count; ++i) {
      int64_t id = ParseEntryId(messages->ids[i].size, messages->ids[i].bytes, EntryKind::kMessage);
      if (id == 0) continue;
      // The folder condition spares messages that have moved elsewhere: their identifiers still
      // parse but no longer match here.
      SqlStatement del(db, "DELETE FROM messages WHERE id = ? AND folder = ?");
      del.Bind(1, id);
      del.Bind(2, id_);
      if (del.Step() != SQLITE_DONE) return kMapiECallFailed;
      if (sqlite3_changes(db) > 0) ++done;
    }
    if (tx.Commit() != SQLITE_OK) return kMapiECallFailed;
    if (done == messages->count) return com::kSOk;
    return done == 0 ? kMapiENotFound : kMapiWPartialCompletion;
  }

  HResult DeleteFolder(uint32_t idSize, const uint8_t* idBytes, uintptr_t, void*, uint32_t flags) override {
    faults::Reached(faults::Point::kStoreDeleteFolder);
    int64_t id = ParseEntryId(idSize, idBytes, EntryKind::kFolder);
    if (id == 0) return kMapiEInvalidEntryId;
    sqlite3* db = db_->Handle();
    SqlTransaction tx(db);
    if (tx.BeginResult() != SQLITE_OK) return kMapiECallFailed;
    // Finds direct children of this folder only. A store's root has a NULL parent, which equals
    // nothing in SQL, so no folder can delete it.
    SqlStatement child(db, "SELECT role FROM folders WHERE id = ? AND parent = ?");
    child.Bind(1, id);
    child.Bind(2, id_);
    if (child.Step() != SQLITE_ROW) return kMapiENotFound;
    // A store's standard folders stay.
    if (child.Int(0) >= 0) return kMapiENoAccess;
    if ((flags & kDelFolders) == 0 && !Ids(db, "SELECT id FROM folders WHERE parent = ? LIMIT 1", id).empty())
      return kMapiEHasFolders;
    // Collects the folder and everything below it: folder 10 with child 12 and grandchild 15 gives
    // 10, 12 and 15. UNION ALL ends because parent links form no cycle; no statement here changes
    // a parent after the insert.
    const char* const kTree =
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT f.id FROM folders f JOIN tree ON f.parent = tree.id) ";
    // Without kDelMessages, a message anywhere in the tree stops the deletion, in a subfolder as
    // well as in the folder itself.
    if ((flags & kDelMessages) == 0) {
      SqlStatement any(db, (std::string(kTree) + "SELECT 1 FROM messages WHERE folder IN tree LIMIT 1").c_str());
      any.Bind(1, id);
      if (any.Step() == SQLITE_ROW) return kMapiEHasMessages;
    }
    // Messages must go before folders. Each statement walks the tree afresh from the folders
    // table, so with the folders gone it would find just the top one and leave the messages of the
    // subfolders behind.
    SqlStatement dropMessages(db, (std::string(kTree) + "DELETE FROM messages WHERE folder IN tree").c_str());
    dropMessages.Bind(1, id);
    if (dropMessages.Step() != SQLITE_DONE) return kMapiECallFailed;
    SqlStatement dropFolders(db, (std::string(kTree) + "DELETE FROM folders WHERE id IN tree").c_str());
    dropFolders.Bind(1, id);
    if (dropFolders.Step() != SQLITE_DONE) return kMapiECallFailed;
    return tx.Commit() == SQLITE_OK ? com::kSOk : kMapiECallFailed;
  }

 private:
  DbPtr db_;
  int64_t id_;
};

class StoreObject final : public Counted<MsgStore> {
 public:
  StoreObject(DbPtr db, int64_t id) : db_(std::move(db)), id_(id) {}

  HResult GetProps(const PropTagArray* tags, uint32_t, uint32_t* count, PropValue** values) override {
    return GetPropsOf(db_->Handle(), EntryKind::kStore, id_, tags, count, values);
  }
  HResult SetProps(uint32_t, const PropValue*) override { return kMapiENoAccess; }
  HResult SaveChanges(uint32_t) override { return com::kSOk; }

  HResult OpenEntry(uint32_t idSize, const uint8_t* id, const com::Guid*, uint32_t, uint32_t* type,
                    com::IUnknown** object) override {
    if (object == nullptr) return com::kEInvalidArg;
    *object = nullptr;
    sqlite3* db = db_->Handle();
    // ParseEntryId accepts a single kind, so at most one of the two branches applies; a store
    // identifier fits neither and ends in kMapiEInvalidEntryId.
    if (int64_t folder = ParseEntryId(idSize, id, EntryKind::kFolder); folder != 0) {
      // A deleted folder gives 0, which no store has as its id, so one test covers both a missing
      // folder and one of another store.
      if (StoreOfFolder(db, folder) != id_) return kMapiENotFound;
      if (type != nullptr) *type = kMapiFolder;
      *object = static_cast<Folder*>(new FolderObject(db_, folder));
      return com::kSOk;
    }
    if (int64_t message = ParseEntryId(idSize, id, EntryKind::kMessage); message != 0) {
      // Messages carry no store column, so the store is found through the folder the message is
      // in.
      SqlStatement s(db, "SELECT m.folder FROM messages m JOIN folders f ON f.id = m.folder WHERE m.id = ? AND f.store = ?");
      s.Bind(1, message);
      s.Bind(2, id_);
      if (s.Step() != SQLITE_ROW) return kMapiENotFound;
      if (type != nullptr) *type = kMapiMessage;
      *object = static_cast<Message*>(new MessageObject(db_, message, s.Int(0)));
      return com::kSOk;
    }
    return kMapiEInvalidEntryId;
  }

 private:
  DbPtr db_;
  int64_t id_;
};

// Objects opened from the session share its database pointer, so they go on working after the
// session is released, and the connection closes with the last of them.
class SessionObject final : public Counted<Session> {
 public:
  explicit SessionObject(DbPtr db) : db_(std::move(db)) {}

  HResult GetMsgStoresTable(uint32_t, Table** table) override {
    if (table == nullptr) return com::kEInvalidArg;
    *table = new TableObject(db_, EntryKind::kStore, Ids(db_->Handle(), "SELECT id FROM stores ORDER BY id", 0));
    return com::kSOk;
  }
  HResult OpenMsgStore(uintptr_t, uint32_t idSize, const uint8_t* id, const com::Guid*, uint32_t,
                       MsgStore** store) override {
    if (store == nullptr) return com::kEInvalidArg;
    *store = nullptr;
    int64_t storeId = 0;
    // No identifier asks for the default store, found by the name Seed gave it.
    if (idSize == 0) {
      std::vector<int64_t> sms = Ids(db_->Handle(), "SELECT id FROM stores WHERE name = 'SMS'", 0);
      if (sms.empty()) return kMapiENotFound;
      storeId = sms.front();
    } else {
      storeId = ParseEntryId(idSize, id, EntryKind::kStore);
      if (storeId == 0) return kMapiEInvalidEntryId;
      if (!ReadObject(db_->Handle(), EntryKind::kStore, storeId)) return kMapiENotFound;
    }
    *store = new StoreObject(db_, storeId);
    return com::kSOk;
  }

 private:
  DbPtr db_;
};

}  // namespace

// Each logon opens a connection of its own and hands it to the session. A null from Open, as
// outside a device, becomes kMapiECallFailed.
HResult LogonEx(uintptr_t, const char16_t*, const char16_t*, uint32_t, Session** session) {
  if (session == nullptr) return com::kEInvalidArg;
  *session = nullptr;
  DbPtr db = StoreDatabase::Open();
  if (!db) return kMapiECallFailed;
  *session = new SessionObject(std::move(db));
  return com::kSOk;
}

}  // namespace handset::mapi
