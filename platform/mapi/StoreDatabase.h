// The message store's database: "messages.sqlite" in the device folder, shared by every
// process of the device (WAL, a busy timeout, one write transaction per change).
//
// Tables:
//   stores(id, name)                                  the message stores by display name
//   folders(id, store, parent, name, role)            role 0..4 marks a standard folder
//                                                     (drafts, outbox, inbox, sent items,
//                                                     deleted items), -1 any other; the
//                                                     root of a store has no parent
//   messages(id, folder, sender, subject, body, flags, search_key)
//                                                     sender NULL: no sender property
// Row ids are never reused (AUTOINCREMENT), so an entry identifier of a deleted object
// never names a newer one.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>

namespace handset::mapi {

// The kinds of objects an entry identifier names.
enum class EntryKind : uint32_t { kStore = 1, kFolder = 2, kMessage = 3 };

// Entry identifiers are 16 bytes:
//   OFFSET SIZE DESCRIPTION
//   0      4    "MSEI"
//   4      4    kind, little-endian
//   8      8    row id, little-endian
constexpr uint32_t kEntryIdSize = 16;
std::string MakeEntryId(EntryKind kind, int64_t id);
// The row id of an identifier of that kind, or 0.
int64_t ParseEntryId(uint32_t size, const uint8_t* bytes, EntryKind kind);

class StoreDatabase {
 public:
  // The current device's store, made with its stores and standard folders when missing;
  // nullptr outside a device or when the file cannot be opened.
  static std::shared_ptr<StoreDatabase> Open();
  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;
  sqlite3* Handle() const { return db_; }

 private:
  explicit StoreDatabase(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace handset::mapi
