// The entry dialog's decision on OK, apart from its window: what the fields do to the list.
#pragma once
#include <string_view>

#include "BlockList.h"

enum class FilterEntryDecision {
  kEmpty,     // add mode: the name or the number is empty ("IDS_NOTISNULL")
  kExists,    // the number belongs to another entry ("IDS_NUMBEREXITING")
  kSaved,     // changed and saved
  kNotSaved,  // changed in memory, the save failed
};

// `position` is the edited entry's, or -1 in add mode. Texts are cut to their fields.
// In add mode the entry is appended even when the save fails (the row shows it); in edit
// mode an entry that cannot be saved is put back as it was.
FilterEntryDecision ApplyFilterEntry(FilterList& list, int position, std::u16string_view name,
                                     std::u16string_view number);
