// The event log's entries of filtered messages.
#include "SmsHistory.h"

#include "LanguageFormat.h"
#include "SmsWardenTextTable.h"

namespace {

constexpr SmsWardenText kMoved = u"IDS_LOG_SMSMOVED";
constexpr SmsWardenText kDeleted = u"IDS_LOG_SMSDELETED";

std::u16string Text(LanguageTable* table, SmsWardenText text) {
  return Lookup(table, kSmsWardenSection, text.Key(), text.Default());
}

}  // namespace

std::u16string FilteredMessageText(LanguageTable* table, const FilteredMessage& message) {
  const SmsWardenText text = message.deleted ? kDeleted : kMoved;
  const std::u16string format = Text(table, text);
  return FormatLanguageText(format.c_str(), text.Default(), {message.sender, message.name});
}

std::optional<FilteredMessage> ReadFilteredMessage(LanguageTable* table, std::u16string_view event) {
  for (const SmsWardenText& text : {kMoved, kDeleted}) {
    const std::u16string format = Text(table, text);
    auto fields = MatchLanguageText(format.c_str(), text.Default(), event);
    if (fields && fields->size() == 2) return FilteredMessage{(*fields)[0], (*fields)[1], text.Key() == kDeleted.Key()};
  }
  return std::nullopt;
}
