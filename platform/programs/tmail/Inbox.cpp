// Storing an incoming message and running the rule clients on it.
#include "Inbox.h"

#include <algorithm>

#include "handset/Debug.h"
#include "handset/Registry.h"
#include "handset/internal/StoreObjects.h"

namespace handset::inbox {

namespace {

// The classes registered now, in the order of their values; a value of 0 is switched off.
std::vector<com::Guid> RegisteredClasses() {
  std::vector<com::Guid> classes;
  RegistryKey rules;
  // Without the key the list is empty, which makes LoadClients release every client it holds.
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, mail::kSmsRulesKey, rules) != 0) return classes;
  for (uint32_t i = 0;; ++i) {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (rules.EnumValue(i, name, &type, &data) != 0) break;
    com::Guid clsid{};
    if (!com::ParseGuid(name, clsid)) continue;
    // Only a DWORD of four zero bytes switches a class off. A DWORD of 1 (01 00 00 00) or a value
    // of another type leaves it on.
    if (type == kRegDword && data.size() == 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0)
      continue;
    classes.push_back(clsid);
  }
  return classes;
}

}  // namespace

// inbox_ is opened last and alone stands for "open". A failure at any step clears all three
// references, so the next call starts again from the logon.
bool Inbox::OpenStore() {
  if (inbox_) return true;
  if (com::Failed(mapi::LogonEx(0, nullptr, nullptr, 0, session_.put())) ||
      com::Failed(mapi::OpenStoreByName(session_.get(), u"SMS", store_)) ||
      com::Failed(mapi::OpenStandardFolder(store_.get(), mapi::kPrInboxEntryId, inbox_))) {
    inbox_.Reset();
    store_.Reset();
    session_.Reset();
    return false;
  }
  return true;
}

// Brings clients_ and failed_ into line with the registry. Deliver calls it for each message, so a
// changed registration takes effect with the next message and no restart.
void Inbox::LoadClients() {
  std::vector<com::Guid> wanted = RegisteredClasses();
  // Released when no longer registered, so an unregistered library is let go.
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (std::find(wanted.begin(), wanted.end(), it->clsid) == wanted.end()) {
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
  // A failed class is forgotten once it is missing from the registered ones, so registering it
  // again later gives it a new try.
  failed_.erase(std::remove_if(failed_.begin(), failed_.end(),
                               [&](const com::Guid& g) { return std::find(wanted.begin(), wanted.end(), g) == wanted.end(); }),
                failed_.end());
  // New clients go to the end, so clients_ keeps the order of loading: with B loaded, a later
  // registry order of A, B still runs B before A.
  for (const com::Guid& clsid : wanted) {
    bool loaded = std::any_of(clients_.begin(), clients_.end(), [&](const Client& c) { return c.clsid == clsid; });
    if (loaded || std::find(failed_.begin(), failed_.end(), clsid) != failed_.end()) continue;
    Client c;
    c.clsid = clsid;
    void* object = nullptr;
    com::HResult hr = com::CreateRegisteredInstance(clsid, mail::kIidMailRuleClient, &object, c.library);
    uint32_t access = mail::kMrcAccessNone;
    if (com::Succeeded(hr)) {
      *c.client.put() = static_cast<mail::IMailRuleClient*>(object);
      hr = c.client->Initialize(store_.get(), &access);
    }
    if (com::Failed(hr)) {
      // Not tried again until its registration changes; the client and its library go.
      DebugOutput(u"tmail.exe: rule client " + com::GuidText(clsid) + u" cannot be used\n");
      failed_.push_back(clsid);
      continue;
    }
    clients_.push_back(std::move(c));
  }
}

// Saves the message first and runs the rule clients afterwards, so a failing client cannot keep it
// from being stored. The result tells where the message ended up: "inbox", another folder's name,
// or "deleted" when it is no longer found.
std::optional<std::u16string> Inbox::Deliver(const std::optional<std::u16string>& from, const std::u16string& text) {
  if (!OpenStore()) return std::nullopt;
  mapi::Ref<mapi::Message> message;
  if (com::Failed(inbox_->CreateMessage(nullptr, 0, message.put()))) {
    // The store may have been replaced underneath; one fresh logon.
    inbox_.Reset();
    if (!OpenStore() || com::Failed(inbox_->CreateMessage(nullptr, 0, message.put()))) return std::nullopt;
  }
  // The properties point into the caller's strings, which must stay unchanged until SetProps has
  // returned. A message without a sender simply gets no sender property.
  std::vector<mapi::PropValue> props;
  mapi::PropValue p{};
  if (from) {
    p.tag = mapi::kPrSenderEmailAddress;
    p.value.text = const_cast<char16_t*>(from->c_str());
    props.push_back(p);
  }
  p.tag = mapi::kPrBody;
  p.value.text = const_cast<char16_t*>(text.c_str());
  props.push_back(p);
  if (com::Failed(message->SetProps(static_cast<uint32_t>(props.size()), props.data())) ||
      com::Failed(message->SaveChanges(0)))
    return std::nullopt;
  std::optional<std::string> id = mapi::BinaryProp(message.get(), mapi::kPrEntryId);
  // The search key is kept for the lookup at the end, because a client may move the message, and a
  // move can change its entry id but not this key.
  std::optional<std::string> key = mapi::BinaryProp(message.get(), mapi::kPrSearchKey);
  std::optional<std::string> folder = mapi::BinaryProp(inbox_.get(), mapi::kPrEntryId);
  // This function's own reference is dropped before the clients run, as they may move or delete
  // the message.
  message.Reset();
  if (!id || !key || !folder) return std::nullopt;

  LoadClients();
  for (Client& c : clients_) {
    // Both values start afresh for each client, so one client's answer is never mistaken for the
    // next one's.
    uint32_t eventType = 0, handled = mail::kMrcNotHandled;
    com::HResult hr = c.client->ProcessMessage(store_.get(), static_cast<uint32_t>(id->size()),
                                               reinterpret_cast<const uint8_t*>(id->data()),
                                               static_cast<uint32_t>(folder->size()),
                                               reinterpret_cast<const uint8_t*>(folder->data()), &eventType, &handled);
    // A failing client leaves the message to the others.
    if (com::Succeeded(hr) && handled == mail::kMrcHandledDontContinue) break;
  }
  std::optional<mapi::MessagePlace> place = mapi::LocateMessage(*key);
  if (!place) return u"deleted";
  if (place->role == 2) return u"inbox";
  return place->folderName;
}

}  // namespace handset::inbox
