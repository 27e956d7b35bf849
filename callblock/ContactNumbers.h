// What the call-blocking and SMS filter managers' contact pickers share: the phone kinds in
// row order, a contact's name as a list shows it, the contacts' numbers of the ticked kinds,
// and the rule for taking a picked row into a name-and-number list.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "BlockList.h"
#include "ContactPickerTextTable.h"
#include "handset/Contacts.h"

inline constexpr ContactPickerText kPhoneKindTexts[handset::kPhoneKinds] = {
    u"IDS_MOBILEPHONE", u"IDS_BUSINESSPHONE", u"IDS_BUSINESSPHONE2", u"IDS_HOMEPHONE",
    u"IDS_HOMEPHONE2",  u"IDS_CARPHONE",      u"IDS_ASSITPHONE",
};

using PhoneKinds = std::array<bool, handset::kPhoneKinds>;

// "first last", the non-empty part alone, or "unnamed"; at most 23 characters.
std::u16string ContactListName(const handset::Contact& contact);
// For every contact in store order and every ticked kind in row order, the contact's name
// and that number (cut to 19 characters) when it is not empty. Nothing when the store
// cannot be opened.
void ForEachContactNumber(const PhoneKinds& kinds,
                          const std::function<void(std::u16string_view name, std::u16string_view number)>& row);
// Appends the entry for a picked row unless its name or number is empty or the number is
// already listed; true when it was appended.
bool AppendPickedEntry(BlockList& list, std::u16string_view name, std::u16string_view number);
