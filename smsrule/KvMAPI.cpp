// StoreSession: logon, the store by display name, its standard folders, subfolders, the
// listing, copying, moving and deleting that the SMS filter and the setup hooks need.
#include "KvMAPI.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "handset/Debug.h"
#include "handset/Library.h"

using namespace handset;
using namespace handset::mapi;

namespace {

// The messaging library, bound once per process and kept for its lifetime.
struct Cemapi {
  std::unique_ptr<Library> library;
  MapiLogonExFunction logon = nullptr;
  MapiAllocateBufferFunction allocate = nullptr;
  MapiFreeBufferFunction release = nullptr;
};

const Cemapi& Bound() {
  static const Cemapi cemapi = [] {
    Cemapi c;
    c.library = Library::Load(u"CEMAPI.dll");
    if (c.library) {
      c.logon = c.library->Export<MapiLogonExFunction>("MAPILogonEx");
      c.allocate = c.library->Export<MapiAllocateBufferFunction>("MAPIAllocateBuffer");
      c.release = c.library->Export<MapiFreeBufferFunction>("MAPIFreeBuffer");
    }
    return c;
  }();
  return cemapi;
}

// The entry-identifier properties of the standard folders, in the order of their indices.
constexpr uint32_t kFolderTags[] = {kPrDraftsEntryId, kPrOutboxEntryId, kPrInboxEntryId, kPrSentItemsEntryId,
                                    kPrDeletedItemsEntryId};

// The step numbers run in tens by method: 1 to 3 for Logon, 10 to 14 for OpenStore, 20 to 23 for
// OpenFolder, up to 61 for DeleteSubfolder. A new step needs an unused number, or a trace no
// longer points to one place.
#define TRACE_FAILURE(hr, step) KvMapiTrace((hr), "KvMAPI.cpp", (step))

}  // namespace

HRESULT OpenFolderEntry(MsgStore* store, uint32_t size, const uint8_t* id, handset::mapi::Folder** folder) {
  com::IUnknown* object = nullptr;
  uint32_t type = 0;
  HRESULT hr = store->OpenEntry(size, id, nullptr, kMapiModify, &type, &object);
  // OpenEntry can return other kinds of object than folders, so the reported type must be checked
  // before the static_cast below. On a mismatch the reference is given back here and *folder is
  // left untouched.
  if (com::Succeeded(hr) && type != kMapiFolder) {
    object->Release();
    return com::kEFail;
  }
  if (com::Succeeded(hr)) *folder = static_cast<handset::mapi::Folder*>(object);
  return hr;
}

void KvMapiTrace(HRESULT hr, const char* file, int step) {
  char line[160];
  std::snprintf(line, sizeof line, "CEMAPI: FAILED(%x) at %s:%d\n", static_cast<unsigned>(hr), file, step);
  DebugOutputAnsi(line);
}

HRESULT StoreSession::AllocateBuffer(uint32_t size, void** buffer) {
  if (Bound().allocate == nullptr) return com::kEFail;
  return Bound().allocate(size, buffer);
}

// A null buffer is accepted, so the error paths can free their results without asking whether they
// were filled.
void StoreSession::FreeBuffer(void* buffer) {
  if (buffer != nullptr && Bound().release != nullptr) Bound().release(buffer);
}

HRESULT StoreSession::Logon() {
  if (Bound().logon == nullptr) {
    TRACE_FAILURE(com::kEFail, 1);
    return com::kEFail;
  }
  // A failed call's out-values are not references: they are dropped, not released.
  HRESULT hr = Bound().logon(0, nullptr, nullptr, 0, m_session.put());
  if (com::Failed(hr)) {
    m_session.Detach();
    TRACE_FAILURE(hr, 2);
    return hr;
  }
  hr = m_session->GetMsgStoresTable(0, m_storesTable.put());
  if (com::Failed(hr)) {
    m_storesTable.Detach();
    TRACE_FAILURE(hr, 3);
  }
  return hr;
}

HRESULT StoreSession::OpenStore(const char16_t* name) {
  m_store.Reset();
  if (!m_session || !m_storesTable || name == nullptr) {
    TRACE_FAILURE(com::kEFail, 10);
    return com::kEFail;
  }
  PropTags<2> columns;
  columns.tags[0] = kPrDisplayName;
  columns.tags[1] = kPrEntryId;
  HRESULT hr = m_storesTable->SetColumns(columns.get(), 0);
  if (com::Failed(hr)) {
    TRACE_FAILURE(hr, 11);
    return hr;
  }
  for (;;) {
    RowSet* rows = nullptr;
    hr = m_storesTable->QueryRows(1, 0, &rows);
    if (com::Failed(hr)) {
      TRACE_FAILURE(hr, 12);
      return hr;
    }
    if (rows->count == 0) {
      FreeBuffer(rows);
      TRACE_FAILURE(kMapiENotFound, 13);
      return kMapiENotFound;
    }
    const PropValue* v = rows->rows[0].values;
    bool match = rows->rows[0].valueCount == 2 && v[0].tag == kPrDisplayName && v[1].tag == kPrEntryId &&
                 std::u16string_view(v[0].value.text) == name;
    if (match) {
      hr = m_session->OpenMsgStore(0, v[1].value.binary.size, v[1].value.binary.bytes, nullptr,
                                   kMdbNoDialog | kMapiBestAccess, m_store.put());
      FreeBuffer(rows);
      if (com::Failed(hr)) {
        m_store.Reset();
        TRACE_FAILURE(hr, 14);
      }
      return hr;
    }
    FreeBuffer(rows);
  }
}

HRESULT StoreSession::LogonAndOpenStore(const char16_t* name) {
  HRESULT hr = Logon();
  if (com::Failed(hr)) return hr;
  return OpenStore(name);
}

HRESULT StoreSession::OpenFolder(int index) {
  if (index < 0 || index > 4) {
    TRACE_FAILURE(com::kEInvalidArg, 20);
    return com::kEInvalidArg;
  }
  if (!m_store) {
    HRESULT hr = !m_session ? com::kEFail : m_session->OpenMsgStore(0, 0, nullptr, nullptr, kMdbNoDialog | kMapiBestAccess, m_store.put());
    if (com::Failed(hr)) {
      m_store.Reset();
      TRACE_FAILURE(hr, 21);
      return hr;
    }
  }
  m_folder.Reset();
  PropTags<1> tags;
  tags.tags[0] = kFolderTags[index];
  uint32_t count = 0;
  PropValue* values = nullptr;
  HRESULT hr = m_store->GetProps(tags.get(), kMapiUnicode, &count, &values);
  if (com::Succeeded(hr) && (count != 1 || values[0].tag != kFolderTags[index])) hr = com::kEFail;
  if (com::Failed(hr)) {
    FreeBuffer(values);
    TRACE_FAILURE(hr, 22);
    return hr;
  }
  hr = OpenFolderEntry(m_store.get(), values[0].value.binary.size, values[0].value.binary.bytes, m_folder.put());
  FreeBuffer(values);
  if (com::Failed(hr)) TRACE_FAILURE(hr, 23);
  return hr;
}

HRESULT StoreSession::OpenOrCreateSubfolder(const char16_t* name, handset::mapi::Folder** subfolder) {
  if (subfolder == nullptr) return com::kEInvalidArg;
  *subfolder = nullptr;
  if (!m_folder) {
    TRACE_FAILURE(com::kEFail, 30);
    return com::kEFail;
  }
  HRESULT hr = m_folder->CreateFolder(kFolderGeneric, name, nullptr, nullptr, kMapiUnicode | kOpenIfExists, subfolder);
  if (com::Failed(hr)) {
    *subfolder = nullptr;
    TRACE_FAILURE(hr, 31);
  }
  return hr;
}

// Only the given folder and the bound buffer functions are used, so no logon on this object is
// needed. New identifiers are appended to what *list already holds, so the caller must set it to
// null first. After a failure midway, *list keeps the identifiers gathered so far and still has to
// be freed.
HRESULT StoreSession::ListMessages(handset::mapi::Folder* folder, EntryList** list) {
  if (folder == nullptr || list == nullptr) {
    TRACE_FAILURE(com::kEInvalidArg, 40);
    return com::kEInvalidArg;
  }
  Table* table = nullptr;
  HRESULT hr = folder->GetContentsTable(0, &table);
  if (com::Failed(hr)) {
    TRACE_FAILURE(hr, 41);
    return hr;
  }
  PropTags<2> columns;
  columns.tags[0] = kPrEntryId;
  columns.tags[1] = kPrMessageFlags;
  hr = table->SetColumns(columns.get(), 0);
  if (com::Failed(hr)) TRACE_FAILURE(hr, 42);
  while (com::Succeeded(hr)) {
    RowSet* rows = nullptr;
    hr = table->QueryRows(1, 0, &rows);
    if (com::Failed(hr)) {
      TRACE_FAILURE(hr, 43);
      break;
    }
    if (rows->count == 0 || rows->rows[0].values[0].tag != kPrEntryId) {
      FreeBuffer(rows);
      break;
    }
    // The list grows by one: a new block with room for every identifier so far.
    const Binary& id = rows->rows[0].values[0].value.binary;
    uint32_t count = *list == nullptr ? 0 : (*list)->count;
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i) bytes += (*list)->ids[i].size;
    // The block holds the EntryList, then the Binary array, then the identifier bytes. With two
    // identifiers of 20 bytes listed and a third of 20 arriving, head covers the EntryList and
    // three Binary entries, and 60 bytes follow.
    size_t head = sizeof(EntryList) + sizeof(Binary) * (count + 1);
    void* block = nullptr;
    hr = AllocateBuffer(static_cast<uint32_t>(head + bytes + id.size), &block);
    if (com::Failed(hr)) {
      FreeBuffer(rows);
      TRACE_FAILURE(hr, 44);
      break;
    }
    auto* grown = static_cast<EntryList*>(block);
    grown->count = count + 1;
    grown->ids = reinterpret_cast<Binary*>(static_cast<uint8_t*>(block) + sizeof(EntryList));
    uint8_t* cursor = static_cast<uint8_t*>(block) + head;
    for (uint32_t i = 0; i <= count; ++i) {
      // The last pass, i == count, takes the new identifier; the earlier ones copy the old list.
      // The bytes pointers are set into the new block because the old one is about to be freed.
      const Binary& from = i < count ? (*list)->ids[i] : id;
      if (from.size != 0) std::memcpy(cursor, from.bytes, from.size);
      grown->ids[i].size = from.size;
      grown->ids[i].bytes = cursor;
      cursor += from.size;
    }
    // Both sources must outlive the copy: the old list is freed only now, and the row set, which
    // id refers to, after it.
    FreeBuffer(*list);
    *list = grown;
    FreeBuffer(rows);
  }
  table->Release();
  return hr;
}

HRESULT StoreSession::TransferMessages(handset::mapi::Folder* from, EntryList* list, handset::mapi::Folder* to,
                                       bool move) {
  if (from == nullptr) {
    TRACE_FAILURE(com::kEFail, 50);
    return com::kEFail;
  }
  // Without kMessageMove the messages are copied and also stay in the source folder.
  HRESULT hr = from->CopyMessages(list, nullptr, to, 0, nullptr, move ? kMessageMove : 0);
  if (com::Failed(hr)) TRACE_FAILURE(hr, 51);
  return hr;
}

HRESULT StoreSession::DeleteSubfolder(handset::mapi::Folder* parent, handset::mapi::Folder* subfolder) {
  if (parent == nullptr || subfolder == nullptr) {
    TRACE_FAILURE(com::kEInvalidArg, 60);
    return com::kEInvalidArg;
  }
  PropTags<1> tags;
  tags.tags[0] = kPrEntryId;
  uint32_t count = 0;
  PropValue* values = nullptr;
  HRESULT hr = subfolder->GetProps(tags.get(), 0, &count, &values);
  if (com::Succeeded(hr) && (count != 1 || values[0].tag != kPrEntryId)) hr = com::kEFail;
  if (com::Failed(hr)) {
    FreeBuffer(values);
    TRACE_FAILURE(hr, 61);
    return hr;
  }
  hr = parent->DeleteFolder(values[0].value.binary.size, values[0].value.binary.bytes, 0, nullptr, kDelFolders);
  FreeBuffer(values);
  return hr;
}

void StoreSession::Close() {
  m_folder.Reset();
  m_store.Reset();
  m_storesTable.Reset();
  m_session.Reset();
}
