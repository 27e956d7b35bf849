// Comparing a sender with the entries of the SMS filter list.
#include "SenderMatch.h"

#include "handset/Registry.h"

namespace {
constexpr int kDefaultCompareChars = 8;
}

int ReadCompareChars() {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel\\SmsWarden", key) != 0)
    return kDefaultCompareChars;
  uint32_t value = 0;
  if (key.GetDword(u"CompareChars", value) != 0) return kDefaultCompareChars;
  // A DWORD beyond the int range compares more characters than any number has.
  return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(value);
}

std::u16string_view NormaliseSender(std::u16string_view address) {
  if (!address.empty() && address.back() == u'>') address.remove_suffix(1);
  if (!address.empty() && address.front() == u'<') address.remove_prefix(1);
  return address;
}

int MatchSenderWithin(const FilterList& list, std::u16string_view address, int n) {
  address = NormaliseSender(address);
  size_t length = address.size();
  size_t compared = n < 0 ? 0 : static_cast<size_t>(n);
  const std::vector<FilterEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    std::u16string_view number = EntryNumber(entries[i]);
    bool match = false;
    if (length < compared) {
      match = number == address;
    } else if (number.size() >= compared) {
      match = number.substr(number.size() - compared) == address.substr(length - compared);
    }
    if (match) return static_cast<int>(i);
  }
  return -1;
}

bool MatchSender(const FilterList& list, std::u16string_view address) {
  return MatchSenderWithin(list, address, ReadCompareChars()) >= 0;
}
