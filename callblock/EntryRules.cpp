// The entry editor's checks and changes, apart from its windows.
#include "EntryRules.h"

bool PutEntryAndSave(BlockList& list, size_t position, const BlockEntry& entry) {
  BlockList changed = list;
  // A position outside the list stops before the save. The caller's list is replaced only after
  // the file was written.
  if (!changed.PutEntry(position, entry) || !changed.SaveBlackList()) return false;
  list = std::move(changed);
  return true;
}

bool EntryTextsAt(const BlockList& list, int position, std::u16string* name, std::u16string* number) {
  BlockEntry entry{};
  // A negative position turns into a huge size_t, which GetEntry refuses as past the end.
  if (!list.GetEntry(static_cast<size_t>(position), &entry)) return false;
  *name = EntryName(entry);
  *number = EntryNumber(entry);
  return true;
}

bool RemoveEntryAndSave(BlockList& list, size_t position) {
  BlockList changed = list;
  if (!changed.RemoveEntry(position) || !changed.SaveBlackList()) return false;
  list = std::move(changed);
  return true;
}

EntryDecision ApplyEntry(BlockList& list, int position, std::u16string_view name, std::u16string_view number) {
  // Cut first, so that the checks see what would be stored: a star in 25th place is lost, and the
  // number counts as exact.
  BlockEntry entry = MakeBlockEntry(name.substr(0, kMaxNameChars), number.substr(0, kMaxNumberChars));
  if (ValidateNumber(EntryNumber(entry)) == kNumberInvalid) return EntryDecision::kInvalid;
  int found = list.FindNumber(entry);
  if (position >= 0) {
    // Editing may keep the entry's own number; the fields may be emptied.
    if (found >= 0 && found != position) return EntryDecision::kExists;
    return PutEntryAndSave(list, static_cast<size_t>(position), entry) ? EntryDecision::kSaved
                                                                      : EntryDecision::kUnchanged;
  }
  // Reached only when adding.
  if (EntryNumber(entry).empty() || EntryName(entry).empty()) return EntryDecision::kEmpty;
  if (found >= 0) return EntryDecision::kExists;
  // Changes the caller's list directly, so unlike an edit, an added entry stays in memory when its
  // save fails.
  list.AppendEntry(entry);
  return list.SaveBlackList() ? EntryDecision::kSaved : EntryDecision::kNotSaved;
}
