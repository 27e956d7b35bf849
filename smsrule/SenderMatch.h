// Whether a message's sender is on the SMS filter list: the last "CompareChars" characters
// of the sender and of an entry's number agree.
#pragma once
#include <string>
#include <string_view>

#include "BlockList.h"

// "CompareChars" under HKEY_CURRENT_USER\SOFTWARE\Tarvel\SmsWarden, read on every call;
// 8 when absent or not a REG_DWORD.
int ReadCompareChars();
// The first entry that matches with n trailing characters compared; -1 when none.
int MatchSenderWithin(const FilterList& list, std::u16string_view address, int n);
// Whether one entry matches so.
bool EntryMatchesSender(const FilterEntry& entry, std::u16string_view address, int n);
// The same with n read from the registry.
bool MatchSender(const FilterList& list, std::u16string_view address);
