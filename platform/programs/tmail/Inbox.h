// The inbox's work for one incoming text message: store it in the "SMS" store's inbox,
// ask the registered rule clients about it, and tell where it ended.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handset/Library.h"
#include "handset/MailRule.h"
#include "handset/internal/StoreNavigation.h"

namespace handset::inbox {

class Inbox {
 public:
  Inbox() = default;
  Inbox(const Inbox&) = delete;
  Inbox& operator=(const Inbox&) = delete;

  // Stores the message and runs the rule clients. The answer names where the message is
  // now: u"inbox", the name of another folder, or u"deleted"; nullopt when it could not
  // be stored at all.
  std::optional<std::u16string> Deliver(const std::optional<std::u16string>& from, const std::u16string& text);

 private:
  struct Client {
    com::Guid clsid;
    // The library comes first, so the client is released before the code it runs goes.
    std::unique_ptr<Library> library;
    mapi::Ref<mail::IMailRuleClient> client;
  };
  bool OpenStore();
  // Brings the clients in line with the registry: the ones registered now, each created
  // and initialised once; a client whose registration is gone is released.
  void LoadClients();

  mapi::Ref<mapi::Session> session_;
  mapi::Ref<mapi::MsgStore> store_;
  mapi::Ref<mapi::Folder> inbox_;
  std::vector<Client> clients_;
  std::vector<com::Guid> failed_;
};

}  // namespace handset::inbox
