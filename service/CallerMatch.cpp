// Matching a caller's number against the block list.
#include "CallerMatch.h"

#include "handset/Registry.h"

namespace {

uint32_t ReadCompareChars() {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel\\SmsWarden", key) != 0) {
    return kDefaultCompareChars;
  }
  uint32_t value = 0;
  if (key.GetDword(u"CompareChars", value) != 0) return kDefaultCompareChars;
  return value;
}

}  // namespace

bool MatchCallerWith(const BlockList& list, std::u16string_view caller, uint32_t compareChars) {
  if (!caller.empty() && caller.back() == u'>') caller.remove_suffix(1);
  if (!caller.empty() && caller.front() == u'<') caller.remove_prefix(1);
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
    if (caller.size() >= n) {
      if (number.size() < n) continue;
      if (number.substr(number.size() - n) == caller.substr(caller.size() - n)) return true;
    } else if (number == caller) {
      return true;
    }
  }
  return false;
}

bool MatchCaller(const BlockList& list, std::u16string_view caller) {
  return MatchCallerWith(list, caller, ReadCompareChars());
}
