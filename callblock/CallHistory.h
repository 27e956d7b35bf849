// A blocked call as the event log holds it: the entry the service writes when it drops a
// call, and its reading back for the call-blocking manager's history. The texts are the
// manager's (its section of the language file), so that the service that writes them and
// the manager that reads them look in the same place.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "BlockList.h"
#include "LanguageTable.h"

struct BlockedCall {
  std::u16string number;  // empty for a caller without caller identification
  std::u16string name;    // the name of the list entry that matched; empty without a number
  bool operator==(const BlockedCall&) const = default;
};

// ("callwarden", "IDS_LOG_CALLBLOCKED") with the number, or ("callwarden",
// "IDS_LOG_NONUMBER") for none, and the entry's name.
std::u16string BlockedCallText(LanguageTable* table, const BlockedCall& call);
// The call an event text tells of, written with the table's texts or the built-in ones;
// nothing for any other text.
std::optional<BlockedCall> ReadBlockedCall(LanguageTable* table, std::u16string_view event);
// What a caller without a number is shown as: ("callwarden", "IDS_LOG_NONUMBER").
std::u16string NoNumberText(LanguageTable* table);

// The position of the list entry that blocks the call's number now: the first entry of the
// call's name that matches the number as the service compares, else the first entry that
// matches; -1 when none does (or the call had no number).
int BlockingEntryOf(const BlockList& list, const BlockedCall& call);
