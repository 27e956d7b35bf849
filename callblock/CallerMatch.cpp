// Matching a caller's number against the block list.
#include "CallerMatch.h"

#include "NumberMatch.h"

int MatchingCallerEntry(const BlockList& list, std::u16string_view caller, uint32_t compareChars) {
  caller = StripAddressBrackets(caller);
  // A count beyond any number's length makes every comparison an exact one.
  const size_t n = compareChars;
  const std::vector<BlockEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    std::u16string_view number = EntryNumber(entries[i]);
    size_t star = number.find(u'*');
    if (star != std::u16string_view::npos) {
      std::u16string_view prefix = number.substr(0, star);
      if (caller.substr(0, prefix.size()) == prefix) return static_cast<int>(i);
      continue;
    }
    if (TailsAgree(number, caller, n)) return static_cast<int>(i);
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
