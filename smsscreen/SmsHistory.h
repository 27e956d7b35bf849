// A filtered message as the event log holds it: the entry the inbox's rule client writes
// when it moves or deletes a message from a listed sender, and its reading back for the
// SMS filter manager's history. The texts are the manager's (its section of the language
// file), so the rule client that writes them and the manager that reads them agree.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "LanguageTable.h"

struct FilteredMessage {
  std::u16string sender;
  std::u16string name;   // the name of the list entry that matched
  bool deleted = false;  // deleted; else moved to the spam folder
  bool operator==(const FilteredMessage&) const = default;
};

// ("smswarden", "IDS_LOG_SMSMOVED" or "IDS_LOG_SMSDELETED") with the sender and the name.
std::u16string FilteredMessageText(LanguageTable* table, const FilteredMessage& message);
// The message an event text tells of, written with the table's texts or the built-in
// ones; nothing for any other text.
std::optional<FilteredMessage> ReadFilteredMessage(LanguageTable* table, std::u16string_view event);
