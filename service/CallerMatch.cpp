// Matching a caller's number against the block list.
#include "CallerMatch.h"

#include "NumberMatch.h"

bool MatchCallerWith(const BlockList& list, std::u16string_view caller, uint32_t compareChars) {
  caller = StripAddressBrackets(caller);
  // A count beyond any number's length makes every comparison an exact one.
  const size_t n = compareChars;
  for (const BlockEntry& entry : list.Entries()) {
    std::u16string_view number = EntryNumber(entry);
    size_t star = number.find(u'*');
    if (star != std::u16string_view::npos) {
      std::u16string_view prefix = number.substr(0, star);
      if (caller.substr(0, prefix.size()) == prefix) return true;
      continue;
    }
    if (TailsAgree(number, caller, n)) return true;
  }
  return false;
}

bool MatchCaller(const BlockList& list, std::u16string_view caller) {
  return MatchCallerWith(list, caller, ReadStoredCompareChars(kDefaultCompareChars));
}
