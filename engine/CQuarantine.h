// The quarantine: the folder "Quarantine" of the product folder, where the removal step of
// a scan puts what it removes instead of deleting it, and where the scanner lists, restores
// and deletes what is there. The files of an entry and their format are in
// QuarantineRecord.h. Every change is made under the named lock "TarvelQuarantine", so the
// scanner and the service can use one quarantine at the same time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QuarantineRecord.h"
#include "handset/FileStore.h"

// The quarantine's size when "QuarantineSize" (megabytes, REG_DWORD of the scanner's key)
// is missing; 0 takes nothing in.
inline constexpr uint32_t kDefaultQuarantineMegabytes = 20;
// The limit in bytes from "QuarantineSize".
uint64_t QuarantineLimit();

struct QuarantineEntry {
  uint32_t number = 0;       // from its file names
  QuarantineRecord record;   // as read; for a damaged entry what could be read
  bool damaged = false;
  uint64_t bytes = 0;        // what its files take
};

enum class QuarantineTake {
  kTaken,     // in the quarantine, and the file removed
  kTooLarge,  // larger than the whole limit: nothing done
  kNotTaken,  // the quarantine could not take it (no space, a failed write, busy): nothing
              // done, the error says why
  kNotSame,   // the name no longer holds the file that was read, or nothing: nothing done
};

struct QuarantineOutcome {
  bool tried = false;  // set by the removal step when it asked the quarantine
  QuarantineTake result = QuarantineTake::kNotTaken;
  uint32_t error = 0;   // the platform's error of a file not taken
  uint32_t number = 0;  // the new entry's
  // The oldest entries removed to make room for it, each removed for good.
  std::vector<QuarantineEntry> dropped;
};

// What the log says became of a detection's file that the removal step asked the
// quarantine to take: taken, deleted instead because it is larger than the whole limit,
// deleted instead because the quarantine could not take it, or not removed at all.
enum class QuarantineNote { kTaken, kTooLargeDeleted, kNotTakenDeleted, kNotRemoved };
// The note of an outcome; `removed` tells whether the action removed the file.
QuarantineNote NoteOf(const QuarantineOutcome& outcome, bool removed);

enum class QuarantineRestore {
  kRestored,  // back at its path with its bytes and attributes; the entry is gone
  kExists,    // a file of that name is there and was not to be replaced: nothing done
  kDamaged,   // the entry does not match its record: never restored
  kFailed,    // the file could not be written back; the entry stays
};

class CQuarantine {
 public:
  static constexpr const char16_t* kFolderName = u"Quarantine";
  static constexpr const char16_t* kLockName = u"TarvelQuarantine";

  // The quarantine of the product folder `productFolder` (ending with "\").
  explicit CQuarantine(std::u16string_view productFolder);

  const std::u16string& Folder() const { return m_folder; }
  // Whether `path` is the quarantine's folder or lies below it: never scanned.
  bool Holds(std::u16string_view path) const;

  // The removal step's move: the file `path` names, while it is still the file `id` that
  // was read (see handset::CopyFileIfSame), is stored under the mask with its record,
  // the oldest entries going when the quarantine needs room for it, and then removed by
  // the same rule. `limit` is the quarantine's size in bytes.
  QuarantineOutcome Take(std::u16string_view path, const handset::FileId& id, std::u16string_view virusName,
                         uint64_t limit);
  // Every entry, the newest first; each stored file is read to tell a damaged entry.
  std::vector<QuarantineEntry> List() const;
  // Puts the entry's file back at its original path (the folders made when missing),
  // replacing a file of that name only when `replace` is set. The restored file is noted
  // for the real-time monitor (RestoredFiles.h).
  QuarantineRestore Restore(uint32_t number, bool replace);
  // Removes the entry for good; false when it is not there or cannot be removed.
  bool Delete(uint32_t number);

  std::u16string RecordPath(uint32_t number) const;
  std::u16string StoredPath(uint32_t number) const;

 private:
  std::u16string EntryPath(uint32_t number, const char16_t* extension) const;
  // Reads and decodes the record of entry `number`; false when it cannot be read, is
  // damaged or names another entry (`record` then holds what could be read). `opened` tells
  // whether the record's file could be opened at all.
  bool ReadRecord(uint32_t number, QuarantineRecord& record, bool& opened) const;
  std::vector<QuarantineEntry> ReadEntries(bool verify) const;
  void DropLeftovers() const;

  std::u16string m_folder;  // without a final "\"
};
