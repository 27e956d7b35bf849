// Stores by name, folders by name or path, and reading messages through the store's objects.
#include "handset/internal/StoreNavigation.h"

#include <deque>

#include "handset/internal/SqlStatement.h"
#include "PropBlock.h"
#include "StoreDatabase.h"
#include "handset/Text.h"

namespace handset::mapi {

namespace {

// The first value of a one-property read, freed when it goes.
class OneProp {
 public:
  // Asks for a single tag and succeeds just when that very tag comes back. A property the object
  // lacks arrives under an error tag with a warning that still counts as success, so the tag is
  // compared and the result turned into kMapiENotFound.
  OneProp(MapiProp* object, uint32_t tag) {
    PropTags<1> tags;
    tags.tags[0] = tag;
    uint32_t count = 0;
    result_ = object->GetProps(tags.get(), kMapiUnicode, &count, &values_);
    if (com::Failed(result_) || count != 1 || values_[0].tag != tag) {
      if (com::Succeeded(result_)) result_ = kMapiENotFound;
    }
  }
  // FreeBuffer takes null, so a failed read needs no special case. Texts and bytes inside Value()
  // go with the block, so callers copy them first.
  ~OneProp() { FreeBuffer(values_); }
  OneProp(const OneProp&) = delete;
  OneProp& operator=(const OneProp&) = delete;
  bool Ok() const { return result_ == com::kSOk; }
  HResult Result() const { return result_; }
  const PropValue& Value() const { return values_[0]; }

 private:
  HResult result_ = com::kEFail;
  PropValue* values_ = nullptr;
};

bool SameName(std::u16string_view a, std::u16string_view b) { return EqualsNoCase(a, b); }

// Reads the rows of `table` with the given columns, `batch` at a time, handing each row's
// values to `each` until the table has no more.
template <uint32_t N, class Each>
HResult ForEachRow(Table* table, const PropTags<N>& columns, int32_t batch, Each each) {
  // `each` finds the values in the order of `columns` and must copy what it keeps, as the block is
  // freed after the batch.
  HResult hr = table->SetColumns(columns.get(), 0);
  if (com::Failed(hr)) return hr;
  for (;;) {
    RowSet* rows = nullptr;
    hr = table->QueryRows(batch, 0, &rows);
    if (com::Failed(hr)) return hr;
    uint32_t count = rows->count;
    for (uint32_t i = 0; i < count; ++i) each(rows->rows[i].values);
    FreeBuffer(rows);
    // A short batch is not the end, an empty one is: 20 rows read 16 at a time come as 16, 4 and
    // 0.
    if (count == 0) return com::kSOk;
  }
}

// Copies by length, since entry identifiers contain zero bytes.
std::string BinaryText(const PropValue& v) {
  return std::string(reinterpret_cast<const char*>(v.value.binary.bytes), v.value.binary.size);
}

struct Child {
  std::string id;
  std::u16string name;
};

HResult Children(Folder* folder, std::vector<Child>& children) {
  Ref<Table> table;
  HResult hr = folder->GetHierarchyTable(0, table.put());
  if (com::Failed(hr)) return hr;
  PropTags<2> columns;
  columns.tags[0] = kPrEntryId;
  columns.tags[1] = kPrDisplayName;
  return ForEachRow(table.get(), columns, 16,
                    [&](const PropValue* v) { children.push_back({BinaryText(v[0]), v[1].value.text}); });
}

HResult OpenFolderId(MsgStore* store, const std::string& id, Ref<Folder>& folder) {
  Ref<com::IUnknown> object;
  uint32_t type = 0;
  HResult hr = store->OpenEntry(static_cast<uint32_t>(id.size()), reinterpret_cast<const uint8_t*>(id.data()),
                                nullptr, kMapiModify, &type, object.put());
  if (com::Failed(hr)) return hr;
  // The type is checked before the cast below, which is valid just for an object that OpenEntry
  // gave out as a Folder. On a mismatch `object` still holds the reference.
  if (type != kMapiFolder) return kMapiENotFound;
  *folder.put() = static_cast<Folder*>(object.Detach());
  return com::kSOk;
}

// The root of the store: the parent of its inbox.
HResult OpenRoot(MsgStore* store, Ref<Folder>& root) {
  // The store has no property for its root, so the way leads through the inbox and its parent
  // identifier.
  Ref<Folder> inbox;
  HResult hr = OpenStandardFolder(store, kPrInboxEntryId, inbox);
  if (com::Failed(hr)) return hr;
  std::optional<std::string> parent = BinaryProp(inbox.get(), kPrParentEntryId);
  if (!parent) return kMapiENotFound;
  return OpenFolderId(store, *parent, root);
}

}  // namespace

std::optional<std::u16string> TextProp(MapiProp* object, uint32_t tag) {
  OneProp p(object, tag);
  if (!p.Ok()) return std::nullopt;
  return std::u16string(p.Value().value.text);
}

std::optional<std::string> BinaryProp(MapiProp* object, uint32_t tag) {
  OneProp p(object, tag);
  if (!p.Ok()) return std::nullopt;
  return BinaryText(p.Value());
}

// Reads the stores table row by row and opens the first store whose name matches exactly, case
// included, unlike folder names.
HResult OpenStoreByName(Session* session, std::u16string_view name, Ref<MsgStore>& store) {
  Ref<Table> table;
  HResult hr = session->GetMsgStoresTable(0, table.put());
  if (com::Failed(hr)) return hr;
  PropTags<2> columns;
  columns.tags[0] = kPrDisplayName;
  columns.tags[1] = kPrEntryId;
  hr = table->SetColumns(columns.get(), 0);
  if (com::Failed(hr)) return hr;
  for (;;) {
    RowSet* rows = nullptr;
    hr = table->QueryRows(1, 0, &rows);
    if (com::Failed(hr)) return hr;
    if (rows->count == 0) {
      FreeBuffer(rows);
      return kMapiENotFound;
    }
    const PropValue* v = rows->rows[0].values;
    // An error value holds no text pointer, so the tag is tested before the text is read.
    if (v[0].tag == kPrDisplayName && name == v[0].value.text) {
      hr = session->OpenMsgStore(0, v[1].value.binary.size, v[1].value.binary.bytes, nullptr,
                                 kMdbNoDialog | kMapiBestAccess, store.put());
      // The identifier passed to OpenMsgStore lies inside this block, so the block is freed after
      // the call.
      FreeBuffer(rows);
      return hr;
    }
    FreeBuffer(rows);
  }
}

HResult OpenStandardFolder(MsgStore* store, uint32_t tag, Ref<Folder>& folder) {
  std::optional<std::string> id = BinaryProp(store, tag);
  if (!id) return com::kEFail;
  return OpenFolderId(store, *id, folder);
}

// A name with a backslash is a path walked down from the root; without one, the tree below the
// root is searched. `folder` is set on success alone.
HResult FindFolder(MsgStore* store, std::u16string_view nameOrPath, Ref<Folder>& folder) {
  Ref<Folder> root;
  HResult hr = OpenRoot(store, root);
  if (com::Failed(hr)) return hr;
  if (nameOrPath.find(u'\\') != std::u16string_view::npos) {
    Ref<Folder> at = std::move(root);
    size_t start = 0;
    // For Inbox\Work, the first pass takes 0 to 5 and sets start to 6, the second takes 6 to 10
    // and sets start to 11, past the size of 10. Empty parts are skipped, so leading, doubled or
    // trailing backslashes are accepted and a lone one gives the root.
    while (start <= nameOrPath.size()) {
      size_t end = nameOrPath.find(u'\\', start);
      if (end == std::u16string_view::npos) end = nameOrPath.size();
      std::u16string_view part = nameOrPath.substr(start, end - start);
      start = end + 1;
      if (part.empty()) continue;
      std::vector<Child> children;
      hr = Children(at.get(), children);
      if (com::Failed(hr)) return hr;
      const Child* match = nullptr;
      for (const Child& c : children) {
        if (match == nullptr && SameName(c.name, part)) match = &c;
      }
      if (match == nullptr) return kMapiENotFound;
      Ref<Folder> next;
      hr = OpenFolderId(store, match->id, next);
      if (com::Failed(hr)) return hr;
      at = std::move(next);
    }
    folder = std::move(at);
    return com::kSOk;
  }
  // Breadth first, so a standard folder wins over a deeper folder of the same name.
  std::deque<Ref<Folder>> queue;
  queue.push_back(std::move(root));
  while (!queue.empty()) {
    Ref<Folder> at = std::move(queue.front());
    queue.pop_front();
    std::vector<Child> children;
    hr = Children(at.get(), children);
    if (com::Failed(hr)) return hr;
    for (const Child& c : children) {
      Ref<Folder> child;
      // A child that cannot be opened, say because it was deleted meanwhile, is left out with its
      // subfolders, while failing to list a folder ends the search.
      if (com::Failed(OpenFolderId(store, c.id, child))) continue;
      if (SameName(c.name, nameOrPath)) {
        folder = std::move(child);
        return com::kSOk;
      }
      queue.push_back(std::move(child));
    }
  }
  return kMapiENotFound;
}

HResult ReadMessages(Folder* folder, std::vector<StoredMessage>& messages) {
  Ref<Table> table;
  HResult hr = folder->GetContentsTable(0, table.put());
  if (com::Failed(hr)) return hr;
  PropTags<4> columns;
  columns.tags[0] = kPrEntryId;
  columns.tags[1] = kPrSenderEmailAddress;
  columns.tags[2] = kPrSubject;
  columns.tags[3] = kPrBody;
  return ForEachRow(table.get(), columns, 64, [&](const PropValue* v) {
    StoredMessage m;
    m.entryId = BinaryText(v[0]);
    // A row without a sender has an error tag here, and m.sender keeps its initial value.
    if (v[1].tag == kPrSenderEmailAddress) m.sender = v[1].value.text;
    if (v[2].tag == kPrSubject) m.subject = v[2].value.text;
    if (v[3].tag == kPrBody) m.body = v[3].value.text;
    messages.push_back(std::move(m));
  });
}

std::optional<MessagePlace> LocateMessage(const std::string& searchKey) {
  std::shared_ptr<StoreDatabase> db = StoreDatabase::Open();
  if (!db) return std::nullopt;
  // Copies share a search key, so several rows can match. The comparison with role 2 yields 1 or 0
  // and puts the inbox first, then the highest id wins: of id 5 in the inbox and id 9 elsewhere, 5
  // is taken.
  SqlStatement s(db->Handle(),
                 "SELECT f.name, f.role FROM messages m JOIN folders f ON f.id = m.folder WHERE m.search_key = ? "
                 "ORDER BY f.role = 2 DESC, m.id DESC LIMIT 1");
  s.BindBlob(1, searchKey.data(), searchKey.size());
  if (s.Step() != SQLITE_ROW) return std::nullopt;
  MessagePlace place;
  place.folderName = s.Text(0);
  place.role = static_cast<int>(s.Int(1));
  return place;
}

}  // namespace handset::mapi
