// The entry editor's decision on OK: what is wrong with an entry, or the change it makes.
#pragma once
#include <string>
#include <string_view>

#include "BlockList.h"

enum class EntryDecision {
  kSaved,       // the list changed and was saved
  kNotSaved,    // the list changed in memory, but its file could not be written
  kUnchanged,   // an edit whose save failed: the list is left as it was
  kInvalid,     // a wildcard entry that breaks the rules ("IDS_MARK_INVALID")
  kExists,      // another entry has the number ("IDS_NUMBEREXITING")
  kEmpty,       // an added entry without name or number ("IDS_NOTISNULL")
};

// An edit and a delete of the managers' lists: the change is saved, and the list in memory
// changes only when its file did, so the screen and the file never disagree. False (nothing
// changed) when the position is outside the list or the save failed.
bool PutEntryAndSave(BlockList& list, size_t position, const BlockEntry& entry);
bool RemoveEntryAndSave(BlockList& list, size_t position);

// The name and number of the entry at `position`, which the edit dialog starts with; false
// when the list has no such entry.
bool EntryTextsAt(const BlockList& list, int position, std::u16string* name, std::u16string* number);

// Applies OK of the add dialog (position < 0) or of the edit dialog for `position` to the
// list: the texts are cut to their fields, checked, and the list is saved.
EntryDecision ApplyEntry(BlockList& list, int position, std::u16string_view name, std::u16string_view number);
