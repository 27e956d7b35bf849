// The handset's message store as programs see it: a session, its table of stores, stores
// with their standard folders, folders with subfolders and messages, contents tables, and
// the buffers the store hands out. The functions are exported by "\Windows\CEMAPI.dll",
// which programs bind by name:
//
//   MAPILogonEx(window, profile, password, flags, &session)
//   MAPIAllocateBuffer(size, &buffer)      one block, freed whole by MAPIFreeBuffer
//   MAPIFreeBuffer(buffer)
//
// Property values, rows and row sets that the store returns are each one block from
// MAPIAllocateBuffer, to be given back with one MAPIFreeBuffer.
#pragma once
#include <cstdint>

#include "handset/Component.h"

#pragma GCC visibility push(default)

namespace handset::mapi {

using com::Ref;

using com::HResult;

// Result codes of the store.
constexpr HResult kMapiENotFound = com::Code(0x8004010F);
constexpr HResult kMapiECollision = com::Code(0x80040604);
constexpr HResult kMapiEHasFolders = com::Code(0x80040609);
constexpr HResult kMapiEHasMessages = com::Code(0x8004060A);
constexpr HResult kMapiENoAccess = com::Code(0x80070005);
constexpr HResult kMapiEInvalidEntryId = com::Code(0x80040107);
constexpr HResult kMapiECallFailed = com::Code(0x80004005);
constexpr HResult kMapiWErrorsReturned = com::Code(0x00040380);
constexpr HResult kMapiWPartialCompletion = com::Code(0x00040680);

// Property types (the low 16 bits of a tag) and the tags the store knows.
constexpr uint32_t kPtLong = 0x0003;
constexpr uint32_t kPtError = 0x000A;
constexpr uint32_t kPtUnicode = 0x001F;
constexpr uint32_t kPtBinary = 0x0102;
constexpr uint32_t PropType(uint32_t tag) { return tag & 0xFFFF; }
constexpr uint32_t PropId(uint32_t tag) { return tag >> 16; }

constexpr uint32_t kPrEntryId = 0x0FFF0102;
constexpr uint32_t kPrDisplayName = 0x3001001F;
constexpr uint32_t kPrSenderEmailAddress = 0x0C1F001F;
constexpr uint32_t kPrSubject = 0x0037001F;
constexpr uint32_t kPrBody = 0x1000001F;
constexpr uint32_t kPrMessageFlags = 0x0E070003;
constexpr uint32_t kPrParentEntryId = 0x0E090102;
// Copied with a message, so a message keeps it wherever it is moved or copied.
constexpr uint32_t kPrSearchKey = 0x300B0102;
// A store's standard folders, by the property holding each one's entry identifier.
constexpr uint32_t kPrDraftsEntryId = 0x81040102;
constexpr uint32_t kPrOutboxEntryId = 0x35E20102;
constexpr uint32_t kPrInboxEntryId = 0x81060102;
constexpr uint32_t kPrSentItemsEntryId = 0x35E40102;
constexpr uint32_t kPrDeletedItemsEntryId = 0x35E30102;

// Flags.
constexpr uint32_t kMapiUnicode = 0x80000000;
constexpr uint32_t kMapiModify = 0x00000001;
constexpr uint32_t kMapiBestAccess = 0x00000010;
constexpr uint32_t kMdbNoDialog = 0x00000001;
constexpr uint32_t kOpenIfExists = 0x00000001;
constexpr uint32_t kMessageMove = 0x00000001;
constexpr uint32_t kDelMessages = 0x00000001;
constexpr uint32_t kDelFolders = 0x00000004;
constexpr uint32_t kFolderGeneric = 1;
// Object types OpenEntry reports.
constexpr uint32_t kMapiStore = 1;
constexpr uint32_t kMapiFolder = 3;
constexpr uint32_t kMapiMessage = 5;

struct Binary {
  uint32_t size;
  uint8_t* bytes;
};

// One property: its tag and a value of the tag's type. A property the object does not
// have comes back with the type kPtError and the error code in `error`.
struct PropValue {
  uint32_t tag;
  uint32_t reserved;
  union {
    int32_t number;
    int32_t error;
    char16_t* text;  // zero-terminated
    Binary binary;
  } value;
};

// A count followed by that many tags; PropTags<N> is one with room for N.
struct PropTagArray {
  uint32_t count;
  uint32_t tags[1];
};
template <uint32_t N>
struct PropTags {
  uint32_t count = N;
  uint32_t tags[N];
  const PropTagArray* get() const { return reinterpret_cast<const PropTagArray*>(this); }
};

struct Row {
  uint32_t reserved;
  uint32_t valueCount;
  PropValue* values;
};
struct RowSet {
  uint32_t count;
  Row rows[1];
};

// Entry identifiers of messages, as the folder operations take them.
struct EntryList {
  uint32_t count;
  Binary* ids;
};

class Table : public com::IUnknown {
 public:
  // The columns of the following rows, in this order.
  virtual HResult SetColumns(const PropTagArray* columns, uint32_t flags) = 0;
  // Up to `count` further rows (one block); at the end a row set with no rows.
  virtual HResult QueryRows(int32_t count, uint32_t flags, RowSet** rows) = 0;
  virtual HResult GetRowCount(uint32_t flags, uint32_t* count) = 0;

 protected:
  ~Table() = default;
};

// An object with properties: a store, a folder or a message.
class MapiProp : public com::IUnknown {
 public:
  // The asked properties in their order (one block of `*count` values). A missing one
  // gives a kPtError value and the result kMapiWErrorsReturned.
  virtual HResult GetProps(const PropTagArray* tags, uint32_t flags, uint32_t* count, PropValue** values) = 0;
  virtual HResult SetProps(uint32_t count, const PropValue* values) = 0;
  virtual HResult SaveChanges(uint32_t flags) = 0;

 protected:
  ~MapiProp() = default;
};

class Message : public MapiProp {
 protected:
  ~Message() = default;
};

class Folder : public MapiProp {
 public:
  virtual HResult GetContentsTable(uint32_t flags, Table** table) = 0;
  virtual HResult GetHierarchyTable(uint32_t flags, Table** table) = 0;
  // A subfolder; with kOpenIfExists an existing one of that name is opened, without it
  // an existing name gives kMapiECollision.
  virtual HResult CreateFolder(uint32_t type, const char16_t* name, const char16_t* comment, const com::Guid* iid,
                               uint32_t flags, Folder** folder) = 0;
  // A message that exists once SaveChanges has stored it.
  virtual HResult CreateMessage(const com::Guid* iid, uint32_t flags, Message** message) = 0;
  // Copies (or with kMessageMove moves) the listed messages of this folder into `to`.
  virtual HResult CopyMessages(const EntryList* messages, const com::Guid* iid, Folder* to, uintptr_t window,
                               void* progress, uint32_t flags) = 0;
  virtual HResult DeleteMessages(const EntryList* messages, uintptr_t window, void* progress, uint32_t flags) = 0;
  // Deletes a subfolder; kDelFolders and kDelMessages allow it to hold folders and messages.
  virtual HResult DeleteFolder(uint32_t idSize, const uint8_t* id, uintptr_t window, void* progress,
                               uint32_t flags) = 0;

 protected:
  ~Folder() = default;
};

class MsgStore : public MapiProp {
 public:
  // A folder or message of this store by its entry identifier; `type` receives kMapiFolder
  // or kMapiMessage.
  virtual HResult OpenEntry(uint32_t idSize, const uint8_t* id, const com::Guid* iid, uint32_t flags, uint32_t* type,
                            com::IUnknown** object) = 0;

 protected:
  ~MsgStore() = default;
};

class Session : public com::IUnknown {
 public:
  // The stores: display name (kPrDisplayName) and entry identifier (kPrEntryId).
  virtual HResult GetMsgStoresTable(uint32_t flags, Table** table) = 0;
  // A store by its entry identifier; with none (size 0) the default store, "SMS".
  virtual HResult OpenMsgStore(uintptr_t window, uint32_t idSize, const uint8_t* id, const com::Guid* iid,
                               uint32_t flags, MsgStore** store) = 0;

 protected:
  ~Session() = default;
};

using MapiLogonExFunction = HResult (*)(uintptr_t window, const char16_t* profile, const char16_t* password,
                                        uint32_t flags, Session** session);
using MapiAllocateBufferFunction = HResult (*)(uint32_t size, void** buffer);
using MapiFreeBufferFunction = uint32_t (*)(void* buffer);

}  // namespace handset::mapi

#pragma GCC visibility pop
