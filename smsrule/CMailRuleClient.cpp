// CMailRuleClient: the filter's decision for one message, the move or delete it asks of
// the store, and the event log's entry of what it did.
#include "CMailRuleClient.h"

#include "BlockList.h"
#include "KvMAPI.h"
#include "LanguageTable.h"
#include "NumberMatch.h"
#include "PlatformType.h"
#include "ProductKey.h"
#include "ProductLog.h"
#include "ReferenceTrace.h"
#include "SenderMatch.h"
#include "SmsHistory.h"
#include "SmsWardenTextTable.h"
#include "handset/Debug.h"
#include "handset/Registry.h"
#include "handset/Text.h"

using namespace handset;
using namespace handset::mapi;

namespace {

int g_platformType = kPlatformOtherKind;

// Set when the library is attached to a process.
__attribute__((constructor)) void OnAttach() { g_platformType = DetectPlatformType(); }

constexpr size_t kSenderUnits = 260;


// The spam folder of the "SMS" store, opened or made; the caller releases it.
HRESULT OpenSpamFolder(Folder** spam) {
  // The session lives only for this call, while the folder in `spam` stays with the caller. Each
  // step runs only if the one before succeeded, so `hr` holds the first failure.
  StoreSession session;
  HRESULT hr = session.LogonAndOpenStore(kSmsStoreName);
  if (com::Succeeded(hr)) hr = session.OpenFolder(kFolderInbox);
  if (com::Succeeded(hr)) hr = session.OpenOrCreateSubfolder(kSpamFolderName, spam);
  session.Close();
  return hr;
}

// Records a message the filter moved or deleted in the suite's event log, in the SMS
// filter manager's words.
void LogFilteredMessage(const FilteredMessage& message) {
  WriteProductLog(kSmsWardenSection,
                  [&](LanguageTable* table) { return FilteredMessageText(table, message); });
}

}  // namespace

uint32_t ReadFilterAction() {
  RegistryKey key;
  uint32_t disposition = 0;
  if (RegistryKey::Create(RegistryRoot::kCurrentUser, kSmsWardenSettingsKey, key, &disposition) != 0)
    return kActMoveToSpam;
  if (disposition == kRegCreatedNewKey) {
    key.SetDword(u"Act", kActMoveToSpam);
    return kActMoveToSpam;
  }
  return ReadSetting(key, u"Act").value_or(kActMoveToSpam);
}

com::HResult CMailRuleClient::QueryInterface(const com::Guid& iid, void** out) {
  if (out == nullptr) return com::kEInvalidArg;
  *out = nullptr;
  if (iid == com::kIidUnknown || iid == mail::kIidMailRuleClient) {
    *out = static_cast<mail::IMailRuleClient*>(this);
    AddRef();
    return com::kSOk;
  }
  return com::kENoInterface;
}

uint32_t CMailRuleClient::AddRef() {
  TraceReferenceCount("CMailRuleClient reference is now %d\r\n", m_refs.load() + 1);
  return static_cast<uint32_t>(++m_refs);
}

uint32_t CMailRuleClient::Release() {
  // Kept in a local because `m_refs` must not be read after `delete this`.
  int32_t left = --m_refs;
  TraceReferenceCount("CMailRuleClient reference is now %d\r\n", left);
  if (left == 0) {
    DebugOutputAnsi("CMailRuleClient Deleted!\r\n");
    delete this;
  }
  return static_cast<uint32_t>(left);
}

com::HResult CMailRuleClient::Initialize(MsgStore*, uint32_t* access) {
  // Write access is requested because ProcessMessage deletes messages from the store.
  if (access != nullptr) *access = mail::kMrcAccessWrite;
  return com::kSOk;
}

com::HResult CMailRuleClient::ProcessMessage(MsgStore* store, uint32_t messageIdSize, const uint8_t* messageId,
                                             uint32_t folderIdSize, const uint8_t* folderId, uint32_t* eventType,
                                             uint32_t* handled) {
  if (store == nullptr || eventType == nullptr || handled == nullptr) return com::kEInvalidArg;
  *handled = mail::kMrcNotHandled;
  uint32_t action = ReadFilterAction();
  if (action == kActDeliver) return com::kSOk;

  FilterList list;
  std::u16string path = ListFilePath(g_platformType == kPlatformPocketPc ? kPlatformPocketPc : kPlatformSmartphone,
                                     u"key.klt");
  if (!list.LoadBlackList(path)) return com::kSOk;

  Ref<com::IUnknown> message;
  uint32_t type = 0;
  HRESULT hr = store->OpenEntry(messageIdSize, messageId, nullptr, 0, &type, message.put());
  if (com::Failed(hr)) return hr;
  if (type != kMapiMessage) return com::kEFail;
  PropTags<1> tags;
  tags.tags[0] = kPrSenderEmailAddress;
  uint32_t count = 0;
  PropValue* values = nullptr;
  hr = static_cast<Message*>(message.get())->GetProps(tags.get(), kMapiUnicode, &count, &values);
  if (com::Failed(hr)) return hr;
  if (count != 1 || values[0].tag != kPrSenderEmailAddress || values[0].value.text == nullptr) {
    StoreSession::FreeBuffer(values);
    return com::kSOk;
  }
  char16_t sender[kSenderUnits];
  StrCopy(sender, kSenderUnits, values[0].value.text);
  StoreSession::FreeBuffer(values);

  const int matched = MatchSenderWithin(list, sender, ReadCompareChars());
  if (matched < 0) return com::kSOk;
  FilterEntry entry{};
  list.GetEntry(static_cast<size_t>(matched), &entry);
  const FilteredMessage logged{std::u16string(StripAddressBrackets(sender)), std::u16string(EntryName(entry)),
                               action == kActDelete};

  Binary one{messageIdSize, const_cast<uint8_t*>(messageId)};
  EntryList entries{1, &one};
  if (action == kActMoveToSpam) {
    Ref<Folder> spam;
    hr = OpenSpamFolder(spam.put());
    if (com::Failed(hr)) return hr;
    Ref<Folder> delivery;
    if (com::Failed(OpenFolderEntry(store, folderIdSize, folderId, delivery.put()))) {
      DebugOutputAnsi("Couldn't get the folder!\r\n");
      return com::kSOk;
    }
    StoreSession copier;
    if (com::Failed(copier.TransferMessages(delivery.get(), &entries, spam.get(), false))) {
      DebugOutputAnsi("Couldn't Copy the Messages!\r\n");
      return com::kSOk;
    }
    if (com::Failed(delivery->DeleteMessages(&entries, 0, nullptr, 0))) {
      DebugOutputAnsi("Couldn't delete messages!\r\n");
      return com::kSOk;
    }
    *eventType = mail::kEventObjectDeleted;
    *handled = mail::kMrcHandledDontContinue;
    LogFilteredMessage(logged);
    return com::kSOk;
  }
  if (action == kActDelete) {
    Ref<Folder> delivery;
    hr = OpenFolderEntry(store, folderIdSize, folderId, delivery.put());
    if (com::Failed(hr)) {
      DebugOutputAnsi("Couldn't get the folder!\r\n");
      return hr;
    }
    hr = delivery->DeleteMessages(&entries, 0, nullptr, 0);
    if (com::Failed(hr)) {
      DebugOutputAnsi("Couldn't delete messages!\r\n");
      return hr;
    }
    *eventType = mail::kEventObjectDeleted;
    *handled = mail::kMrcHandledDontContinue;
    LogFilteredMessage(logged);
    return com::kSOk;
  }
  return com::kSOk;
}
