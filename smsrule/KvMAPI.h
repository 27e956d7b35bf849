// The product's access to the handset's message store: one StoreSession per task, over the
// messaging functions of "CEMAPI.dll", bound by name. Every failing step writes
// "CEMAPI: FAILED(%x) at %hs:%d\n" (result, source file, step) to the debug output.
#pragma once
#include <cstdint>

#include "handset/MessageStore.h"

typedef handset::com::HResult HRESULT;

// The standard folders by index.
constexpr int kFolderDrafts = 0;
constexpr int kFolderOutbox = 1;
constexpr int kFolderInbox = 2;
constexpr int kFolderSentItems = 3;
constexpr int kFolderDeletedItems = 4;

// The product's fixed names in the store.
inline constexpr const char16_t* kSmsStoreName = u"SMS";
inline constexpr const char16_t* kSpamFolderName = u"Tarvel Spam";

class StoreSession {
 public:
  StoreSession() = default;
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  HRESULT Logon();
  // The store whose display name equals `name` exactly.
  HRESULT OpenStore(const char16_t* name);
  HRESULT LogonAndOpenStore(const char16_t* name);
  // One of the store's standard folders (kFolderDrafts .. kFolderDeletedItems) into Folder().
  HRESULT OpenFolder(int index);
  // A subfolder of the open folder, opened when it exists; the caller owns and releases it.
  HRESULT OpenOrCreateSubfolder(const char16_t* name, handset::mapi::Folder** subfolder);
  // The entry identifiers of the folder's messages, one MAPIAllocateBuffer block that the
  // caller frees with FreeBuffer; *list stays null until the first message is listed.
  HRESULT ListMessages(handset::mapi::Folder* folder, handset::mapi::EntryList** list);
  HRESULT TransferMessages(handset::mapi::Folder* from, handset::mapi::EntryList* list, handset::mapi::Folder* to,
                           bool move);
  // Deletes the subfolder with its own subfolders, but only while none of them holds a
  // message: a message that arrived after the caller emptied it is never deleted with it,
  // the answer is then kMapiEHasMessages and the folder stays.
  HRESULT DeleteSubfolder(handset::mapi::Folder* parent, handset::mapi::Folder* subfolder);
  // Releases the folder, the store, the stores table and the session, in this order.
  void Close();

  handset::mapi::Session* Session() const { return m_session.get(); }
  handset::mapi::MsgStore* Store() const { return m_store.get(); }
  handset::mapi::Folder* Folder() const { return m_folder.get(); }

  // The buffer functions of the bound library (nothing happens when it is not bound).
  static HRESULT AllocateBuffer(uint32_t size, void** buffer);
  static void FreeBuffer(void* buffer);

 private:
  // Released in the reverse order of these lines, as Close releases them.
  handset::mapi::Ref<handset::mapi::Session> m_session;
  handset::mapi::Ref<handset::mapi::Table> m_storesTable;
  handset::mapi::Ref<handset::mapi::MsgStore> m_store;
  handset::mapi::Ref<handset::mapi::Folder> m_folder;
};

// Opens the store's entry `id` for modification as a folder into *folder, which the caller
// releases; kEFail, with nothing opened, when the entry is no folder.
HRESULT OpenFolderEntry(handset::mapi::MsgStore* store, uint32_t size, const uint8_t* id,
                        handset::mapi::Folder** folder);

// Writes the failure trace of one step.
void KvMapiTrace(HRESULT hr, const char* file, int step);
