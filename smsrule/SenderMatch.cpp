// Comparing a sender with the entries of the SMS filter list.
#include "SenderMatch.h"

#include "NumberMatch.h"

namespace {
constexpr uint32_t kDefaultCompareChars = 8;
}

int ReadCompareChars() {
  uint32_t value = ReadStoredCompareChars(kDefaultCompareChars);
  // A DWORD beyond the int range compares more characters than any number has.
  return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value);
}

namespace {
size_t ComparedChars(int n) { return n < 0 ? 0 : static_cast<size_t>(n); }
}  // namespace

bool EntryMatchesSender(const FilterEntry& entry, std::u16string_view address, int n) {
  return TailsAgree(EntryNumber(entry), StripAddressBrackets(address), ComparedChars(n));
}

int MatchSenderWithin(const FilterList& list, std::u16string_view address, int n) {
  address = StripAddressBrackets(address);
  const size_t compared = ComparedChars(n);
  const std::vector<FilterEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (TailsAgree(EntryNumber(entries[i]), address, compared)) return static_cast<int>(i);
  }
  return -1;
}

bool MatchSender(const FilterList& list, std::u16string_view address) {
  return MatchSenderWithin(list, address, ReadCompareChars()) >= 0;
}
