// The event log's entries of blocked calls.
#include "CallHistory.h"

#include "CallWardenTextTable.h"
#include "CallerMatch.h"
#include "NumberMatch.h"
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
  // A missing number is written as a text, which ReadBlockedCall turns back into an empty number.
  const std::u16string number = call.number.empty() ? NoNumberText(table) : call.number;
  return FormatLanguageText(format.c_str(), kBlocked.Default(), {number, call.name});
}

// A call can match several entries, such as an exact number and a wildcard. The one with the
// logged name is preferred; if it was renamed or removed, the first match of any name is used.
int BlockingEntryOf(const BlockList& list, const BlockedCall& call) {
  if (call.number.empty()) return -1;
  const uint32_t n = ReadStoredCompareChars(kDefaultCompareChars);
  const std::vector<BlockEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EntryName(entries[i]) == call.name && EntryMatchesCaller(entries[i], call.number, n)) return static_cast<int>(i);
  }
  return MatchingCallerEntry(list, call.number, n);
}

std::optional<BlockedCall> ReadBlockedCall(LanguageTable* table, std::u16string_view event) {
  const std::u16string format = Text(table, kBlocked);
  auto fields = MatchLanguageText(format.c_str(), kBlocked.Default(), event);
  // Both the number and the name must be found; other programs' events in the shared log end here.
  if (!fields || fields->size() != 2) return std::nullopt;
  BlockedCall call{(*fields)[0], (*fields)[1]};
  // The built-in text is tested too, since the entry may have been written without the language
  // table's text.
  if (call.number == NoNumberText(table) || call.number == kNoNumber.Default()) call.number.clear();
  return call;
}
