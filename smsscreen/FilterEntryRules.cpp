// The entry dialog's checks, the change to the list and its save.
#include "FilterEntryRules.h"

#include "EntryRules.h"

FilterEntryDecision ApplyFilterEntry(FilterList& list, int position, std::u16string_view name,
                                     std::u16string_view number) {
  FilterEntry entry = MakeBlockEntry(name.substr(0, kMaxNameChars), number.substr(0, kMaxNumberChars));
  int found = list.FindNumber(entry);
  if (position >= 0) {
    if (found >= 0 && found != position) return FilterEntryDecision::kExists;
    // On a failed save the row keeps showing the old entry, so the list in memory keeps it too.
    return PutEntryAndSave(list, static_cast<size_t>(position), entry) ? FilterEntryDecision::kSaved
                                                                      : FilterEntryDecision::kNotSaved;
  }
  if (EntryName(entry).empty() || EntryNumber(entry).empty()) return FilterEntryDecision::kEmpty;
  if (found >= 0) return FilterEntryDecision::kExists;
  list.AppendEntry(entry);
  return list.SaveBlackList() ? FilterEntryDecision::kSaved : FilterEntryDecision::kNotSaved;
}
