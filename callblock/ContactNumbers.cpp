// The contact pickers' shared steps over the contacts store.
#include "ContactNumbers.h"

// Turns the contacts store into name-and-number rows and takes chosen rows into a block list. The
// position in this table is the phone kind itself: the same index selects the tick in PhoneKinds
// and the number in a contact's phones, so the rows must not be reordered alone.
const PhoneKindText kPhoneKindTexts[handset::kPhoneKinds] = {
    {u"IDS_MOBILEPHONE", u"移动电话"}, {u"IDS_BUSINESSPHONE", u"工作电话"}, {u"IDS_BUSINESSPHONE2", u"工作电话2"},
    {u"IDS_HOMEPHONE", u"住宅电话"},   {u"IDS_HOMEPHONE2", u"住宅电话2"},   {u"IDS_CARPHONE", u"车载电话"},
    {u"IDS_ASSITPHONE", u"助理电话"},
};

std::u16string ContactListName(const handset::Contact& c) {
  std::u16string name = !c.firstName.empty() && !c.lastName.empty() ? c.firstName + u" " + c.lastName
                        : !c.firstName.empty()                      ? c.firstName
                        : !c.lastName.empty()                       ? c.lastName
                                                                    : u"unnamed";
  if (name.size() > kMaxNameChars) name.resize(kMaxNameChars);
  return name;
}

void ForEachContactNumber(const PhoneKinds& kinds,
                          const std::function<void(std::u16string_view name, std::u16string_view number)>& row) {
  auto session = handset::ContactSession::LogOn();
  auto folder = session ? session->DefaultFolder(handset::kContactsFolder) : nullptr;
  if (!folder) return;
  // Items are numbered from 1, so the last one is ItemCount itself.
  for (int i = 1; i <= folder->ItemCount(); ++i) {
    std::optional<handset::Contact> contact = folder->Item(i);
    if (!contact) continue;
    for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
      if (!kinds[k] || contact->phones[k].empty()) continue;
      // The name is a temporary and the number points into `contact`, so the callback must copy
      // whatever it keeps after returning.
      row(ContactListName(*contact), std::u16string_view(contact->phones[k]).substr(0, kMaxNumberChars));
    }
  }
}

bool AppendPickedEntry(BlockList& list, std::u16string_view name, std::u16string_view number) {
  BlockEntry entry = MakeBlockEntry(name.substr(0, kMaxNameChars), number.substr(0, kMaxNumberChars));
  // Duplicates are judged by number alone: a listed number is refused even under another name.
  if (EntryName(entry).empty() || EntryNumber(entry).empty() || list.FindNumber(entry) >= 0) return false;
  list.AppendEntry(entry);
  return true;
}
