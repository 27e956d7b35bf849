// Notes of the files the quarantine puts back at the user's word, so that the real-time
// monitor does not take such a file into the quarantine again for the writes, renames and
// attribute changes of its own restore.
//
// A note is a REG_BINARY value below HKEY_CURRENT_USER\Software\Tarvel\KivCE\Restored named
// after the file's identity (volume, number and birth in hexadecimal), 16 bytes:
//
//   OFFSET  SIZE  DESCRIPTION
//   0       8     the restored file's change time when the restore ended; 0 while it runs
//   8       8     when the note was made, as a file time
//
// A running restore's note holds for two minutes, a finished one's for ten and only while
// the file's change time is still the one noted: any later change of the file is scanned.
#pragma once
#include <cstdint>
#include <string_view>

#include "handset/FileStore.h"

// Notes that the file `id` is being put back (and drops the notes that are out of date);
// false when the note cannot be written.
bool NoteRestoring(const handset::FileId& id);
// Notes that the restore of `id` ended with the file's change time `changeTime`.
void NoteRestored(const handset::FileId& id, uint64_t changeTime);
// Whether `path` is a file that a restore is putting back or put back and that has not
// changed since; a note that no longer holds is dropped.
bool IsJustRestored(std::u16string_view path);
