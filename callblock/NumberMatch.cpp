// The comparison's shared steps: its setting, the address's brackets, the trailing characters.
#include "NumberMatch.h"

#include "ProductKey.h"

uint32_t ReadStoredCompareChars(uint32_t fallback) {
  return ReadSetting(kSmsWardenSettingsKey, u"CompareChars").value_or(fallback);
}

std::u16string_view StripAddressBrackets(std::u16string_view address) {
  if (!address.empty() && address.back() == u'>') address.remove_suffix(1);
  // Tested for empty again, because an address of just ">" has nothing left by now.
  if (!address.empty() && address.front() == u'<') address.remove_prefix(1);
  return address;
}

bool TailsAgree(std::u16string_view number, std::u16string_view address, size_t n) {
  if (address.size() < n) return number == address;
  // With n = 7, "0000001" agrees with "13700000001". The size test comes first, as the subtraction
  // would wrap for a shorter number.
  return number.size() >= n && number.substr(number.size() - n) == address.substr(address.size() - n);
}
