// The handset's own programs' ways through the message store: counted references, stores
// by name, standard folders, folders by name or path, and a message's whereabouts.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "handset/MessageStore.h"

#pragma GCC visibility push(default)

namespace handset::mapi {

HResult OpenStoreByName(Session* session, std::u16string_view name, Ref<MsgStore>& store);
// The standard folder whose entry identifier the store keeps in `tag` (kPrInboxEntryId, ...).
HResult OpenStandardFolder(MsgStore* store, uint32_t tag, Ref<Folder>& folder);
// A folder by path from the store's root ("Inbox\Tarvel Spam") or, for a text without a
// backslash, by name anywhere in the store (the first found, nearest the root first).
// Names compare without regard to letter case.
HResult FindFolder(MsgStore* store, std::u16string_view nameOrPath, Ref<Folder>& folder);
// One text property, or nullopt when the object does not have it.
std::optional<std::u16string> TextProp(MapiProp* object, uint32_t tag);
std::optional<std::string> BinaryProp(MapiProp* object, uint32_t tag);

struct StoredMessage {
  std::string entryId;
  std::optional<std::u16string> sender;
  std::u16string subject;
  std::u16string body;
};
// The messages of a folder in the order they arrived.
HResult ReadMessages(Folder* folder, std::vector<StoredMessage>& messages);

// Where the message with this search key is now: its folder's name and standard role (0..4,
// -1 for another folder); nullopt when no such message is left.
struct MessagePlace {
  std::u16string folderName;
  int role = -1;
};
std::optional<MessagePlace> LocateMessage(const std::string& searchKey);

}  // namespace handset::mapi

#pragma GCC visibility pop
