// The event log's entries of blocked calls.
#include "CallHistory.h"

#include "CallWardenTextTable.h"
#include "LanguageFormat.h"

namespace {

constexpr CallWardenText kBlocked = u"IDS_LOG_CALLBLOCKED";
constexpr CallWardenText kNoNumber = u"IDS_LOG_NONUMBER";

std::u16string Text(LanguageTable* table, CallWardenText text) {
  return Lookup(table, kCallWardenSection, text.Key(), text.Default());
}

}  // namespace

std::u16string NoNumberText(LanguageTable* table) { return Text(table, kNoNumber); }

std::u16string BlockedCallText(LanguageTable* table, const BlockedCall& call) {
  const std::u16string format = Text(table, kBlocked);
  const std::u16string number = call.number.empty() ? NoNumberText(table) : call.number;
  return FormatLanguageText(format.c_str(), kBlocked.Default(), {number, call.name});
}

std::optional<BlockedCall> ReadBlockedCall(LanguageTable* table, std::u16string_view event) {
  const std::u16string format = Text(table, kBlocked);
  auto fields = MatchLanguageText(format.c_str(), kBlocked.Default(), event);
  if (!fields || fields->size() != 2) return std::nullopt;
  BlockedCall call{(*fields)[0], (*fields)[1]};
  if (call.number == NoNumberText(table) || call.number == kNoNumber.Default()) call.number.clear();
  return call;
}
