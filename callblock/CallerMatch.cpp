// Matching a caller's number against the block list.
#include "CallerMatch.h"

#include "NumberMatch.h"
#include "ProductKey.h"

namespace {

// The comparison of one entry with a caller whose brackets are already gone.
bool EntryMatchesBareCaller(const BlockEntry& entry, std::u16string_view caller, uint32_t compareChars) {
  std::u16string_view number = EntryNumber(entry);
  size_t star = number.find(u'*');
  if (star != std::u16string_view::npos) {
    std::u16string_view prefix = number.substr(0, star);
    return caller.substr(0, prefix.size()) == prefix;
  }
  // A count beyond any number's length makes every comparison an exact one.
  return TailsAgree(number, caller, compareChars);
}

}  // namespace

bool EntryMatchesCaller(const BlockEntry& entry, std::u16string_view caller, uint32_t compareChars) {
  return EntryMatchesBareCaller(entry, StripAddressBrackets(caller), compareChars);
}

int MatchingCallerEntry(const BlockList& list, std::u16string_view caller, uint32_t compareChars) {
  caller = StripAddressBrackets(caller);
  const std::vector<BlockEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EntryMatchesBareCaller(entries[i], caller, compareChars)) return static_cast<int>(i);
  }
  return -1;
}

bool MatchCallerWith(const BlockList& list, std::u16string_view caller, uint32_t compareChars) {
  return MatchingCallerEntry(list, caller, compareChars) >= 0;
}

int MatchingCallerEntry(const BlockList& list, std::u16string_view caller) {
  return MatchingCallerEntry(list, caller, ReadStoredCompareChars(kDefaultCompareChars));
}

bool MatchCaller(const BlockList& list, std::u16string_view caller) { return MatchingCallerEntry(list, caller) >= 0; }

bool BlockingHidden() { return ReadSetting(kCallWardenSettingsKey, u"BlockHidden") == 1u; }
