// The entry editor's checks and changes, apart from its windows.
#include "EntryRules.h"

EntryDecision ApplyEntry(BlockList& list, int position, std::u16string_view name, std::u16string_view number) {
  BlockEntry entry = MakeBlockEntry(name.substr(0, kMaxNameChars), number.substr(0, kMaxNumberChars));
  if (ValidateNumber(EntryNumber(entry)) == kNumberInvalid) return EntryDecision::kInvalid;
  int found = list.FindNumber(entry);
  if (position >= 0) {
    // Editing may keep the entry's own number; the fields may be emptied.
    if (found >= 0 && found != position) return EntryDecision::kExists;
    BlockList changed = list;
    if (!changed.PutEntry(static_cast<size_t>(position), entry) || !changed.SaveBlackList()) {
      return EntryDecision::kUnchanged;
    }
    list = std::move(changed);
    return EntryDecision::kSaved;
  }
  if (EntryNumber(entry).empty() || EntryName(entry).empty()) return EntryDecision::kEmpty;
  if (found >= 0) return EntryDecision::kExists;
  list.AppendEntry(entry);
  return list.SaveBlackList() ? EntryDecision::kSaved : EntryDecision::kNotSaved;
}
