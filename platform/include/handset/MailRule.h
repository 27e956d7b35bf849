// The inbox's rule clients: components registered under
// HKEY_LOCAL_MACHINE\Software\Microsoft\Inbox\Svc\SMS\Rules (a value named by the class
// identifier) that the inbox asks about every incoming text message after storing it.
#pragma once
#include <cstdint>

#include "handset/Component.h"
#include "handset/MessageStore.h"

#pragma GCC visibility push(default)

namespace handset::mail {

constexpr char16_t kSmsRulesKey[] = u"Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";

constexpr com::Guid kIidMailRuleClient{0x96D2552D, 0xB83B, 0x4B48, {0x8E, 0x89, 0xDC, 0xC2, 0x65, 0x12, 0xDB, 0xA4}};

// The access a rule client asks for in Initialize.
constexpr uint32_t kMrcAccessNone = 0;
constexpr uint32_t kMrcAccessRead = 1;
constexpr uint32_t kMrcAccessWrite = 2;
// ProcessMessage's answers: not handled, handled and the next client may look, handled
// and no other client is asked.
constexpr uint32_t kMrcNotHandled = 0;
constexpr uint32_t kMrcHandledContinue = 1;
constexpr uint32_t kMrcHandledDontContinue = 2;
// The event a client reports for what it did with the message.
constexpr uint32_t kEventObjectDeleted = 0x00000008;
constexpr uint32_t kEventObjectMoved = 0x00000020;

class IMailRuleClient : public com::IUnknown {
 public:
  virtual com::HResult Initialize(mapi::MsgStore* store, uint32_t* access) = 0;
  // The message lies in the delivery folder of `store`; both are named by their entry
  // identifiers.
  virtual com::HResult ProcessMessage(mapi::MsgStore* store, uint32_t messageIdSize, const uint8_t* messageId,
                                      uint32_t folderIdSize, const uint8_t* folderId, uint32_t* eventType,
                                      uint32_t* handled) = 0;

 protected:
  ~IMailRuleClient() = default;
};

}  // namespace handset::mail

#pragma GCC visibility pop
