// The comparison of an incoming caller's number with the entries of the block list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "BlockList.h"

// The default of "CompareChars" for the call blocking.
constexpr uint32_t kDefaultCompareChars = 7;

// Whether an entry matches the caller, comparing the last `compareChars` characters: the
// caller's number loses one trailing ">" and then one leading "<"; a star entry matches a
// caller beginning with the characters before its "*"; otherwise, for a caller of at least
// N characters, an entry of at least N characters whose last N agree; for a shorter caller,
// an entry equal to it. Everything else takes part in the comparison as it is.
bool MatchCallerWith(const BlockList& list, std::u16string_view caller, uint32_t compareChars);
// The same comparison with one entry.
bool EntryMatchesCaller(const BlockEntry& entry, std::u16string_view caller, uint32_t compareChars);
// The position of the first entry that matches the caller so; -1 when none does.
int MatchingCallerEntry(const BlockList& list, std::u16string_view caller, uint32_t compareChars);
// The same with N read from "CompareChars" (default 7).
bool MatchCaller(const BlockList& list, std::u16string_view caller);
int MatchingCallerEntry(const BlockList& list, std::u16string_view caller);

// "BlockHidden" of the call-blocking settings: 1 drops a call without caller
// identification; absent or anything else lets it ring.
bool BlockingHidden();
