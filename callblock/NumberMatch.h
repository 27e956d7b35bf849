// What the call blocking and the SMS filter share when they compare a caller's or a
// sender's address with the numbers of their lists.
#pragma once
#include <cstdint>
#include <string_view>

// "CompareChars" of the SMS filter's key, which both comparisons read, as it is stored;
// `fallback` when the key or a REG_DWORD value is missing.
uint32_t ReadStoredCompareChars(uint32_t fallback);

// The address without one closing ">" and then without one opening "<".
std::u16string_view StripAddressBrackets(std::u16string_view address);

// Whether a list's number agrees with an address when n trailing characters are compared:
// for an address of at least n characters, a number of at least n whose last n are the
// address's last n; for a shorter address, a number equal to it.
bool TailsAgree(std::u16string_view number, std::u16string_view address, size_t n);
