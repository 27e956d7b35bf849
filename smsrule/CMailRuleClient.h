// The rule client of SmsTrap: asked by the inbox about every incoming text message, it
// moves or deletes a message from a sender on the SMS filter list as "Act" says.
#pragma once
#include <atomic>

#include "handset/MailRule.h"

// {7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}
constexpr handset::com::Guid kClsidMailRuleClient{
    0x7C3A0F52, 0x9D1E, 0x4B68, {0xA2, 0xF7, 0x03, 0xC5, 0xE8, 0xB4, 0xD6, 0x1F}};
inline constexpr const char16_t* kClsidMailRuleClientText = u"{7C3A0F52-9D1E-4b68-A2F7-03C5E8B4D61F}";

// FilterAction values of "Act".
constexpr uint32_t kActMoveToSpam = 0;
constexpr uint32_t kActDelete = 1;
constexpr uint32_t kActDeliver = 2;

class CMailRuleClient final : public handset::mail::IMailRuleClient {
 public:
  CMailRuleClient() = default;
  handset::com::HResult QueryInterface(const handset::com::Guid& iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  handset::com::HResult Initialize(handset::mapi::MsgStore* store, uint32_t* access) override;
  handset::com::HResult ProcessMessage(handset::mapi::MsgStore* store, uint32_t messageIdSize,
                                       const uint8_t* messageId, uint32_t folderIdSize, const uint8_t* folderId,
                                       uint32_t* eventType, uint32_t* handled) override;

 private:
  ~CMailRuleClient() = default;
  std::atomic<int32_t> m_refs{1};
};

// "Act" under HKEY_CURRENT_USER\Software\Tarvel\SmsWarden; the key is made with "Act" = 0
// when missing, and a missing value or one of another type reads as 0.
uint32_t ReadFilterAction();
