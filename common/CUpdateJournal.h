// The journal that makes an update set go in whole or not at all, and the recovery of an
// update that was cut short (the applier ended mid-way, the handset switched off).
//
// While the applier replaces installed files it keeps, in the update folder's "Replaced\"
// folder, a copy of every installed file it replaces and the journal "journal". The copies
// are taken and the journal written (whole, through a rename) before the first file is
// replaced; once the set and kvcon.inf are in and the version is recorded the journal goes,
// then the copies. A journal found later names an update that did not end: it is completed
// when every file of the set is already in place, and rolled back otherwise (every kept
// copy put back, every file the set added removed). The applier recovers at its start, the
// scanner at its own, and only while it holds the update lock.
//
// The journal is text, one item per line ending with a line feed:
//   KVJOURNAL 1
//   version MAJOR.MINOR        the version the set installs
//   file SIZE CRC KEPT NAME    one line per file in the order they are replaced, kvcon.inf
//                              last: the new file's size in bytes (decimal) and CRC-32 (8
//                              hexadecimal digits); KEPT is 1 when an installed file is
//                              replaced and its copy is "Replaced\" followed by the line's
//                              position among the file lines from 0 (decimal), 0 when the
//                              file is new
//   end
// Names are bytes in the system code page, as in kvcon.inf.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "handset/Thread.h"

// What recovery found and did.
enum class JournalRecovery {
  kNone,        // no update had been cut short
  kRolledBack,  // the installed files are the ones before the update again
  kCompleted,   // the update is in whole: kvcon.inf and the version recorded as well
  kFailed,      // the journal could not be read or a file not put back; it stays
};

class CUpdateJournal {
 public:
  // The journal of the product folder (ending with "\").
  explicit CUpdateJournal(std::u16string productFolder);

  // Held by the applier while it applies a set and by whoever recovers one; none when
  // another process holds it (an applier at work) or it cannot be made.
  static std::unique_ptr<handset::NamedMutex> ClaimLock();
  // With the lock held: completes or rolls back an update that was cut short; a journal
  // that is not there leaves only stale copies to drop.
  static JournalRecovery Recover(const std::u16string& productFolder);
  // True when the product folder holds a journal: an update that did not end, whose
  // recovery may still need the set in the update folder.
  static bool Pending(const std::u16string& productFolder);
  // Claims the lock and recovers; kNone when the lock is held elsewhere.
  static JournalRecovery RecoverAtStart(const std::u16string& productFolder);
  // Writes "Version" ("%d.%d") and "UpdateTime" (the local date as "%d-%d-%d") under
  // HKEY_CURRENT_USER\SOFTWARE\Tarvel, which is opened, never created; false without it.
  static bool RecordVersion(unsigned major, unsigned minor);

  // Makes the folder for the copies, before anything is ended or replaced: false when it
  // cannot be made.
  bool Prepare();
  // The set's files (in the update folder) to replace the installed ones, kvcon.inf after
  // them: takes a copy of each installed one and writes the journal. False when a file
  // cannot be read or kept or the journal not written: nothing is replaced then, and the
  // copies are dropped.
  bool Begin(const std::vector<std::string>& names, unsigned major, unsigned minor);
  // The files to replace in order, as Begin named them with kvcon.inf last: where each
  // comes from and where it goes.
  size_t Count() const { return m_entries.size(); }
  std::u16string Source(size_t index) const;
  std::u16string Destination(size_t index) const;
  // Puts every kept copy back and removes every file the set added, then drops the
  // journal and the copies; false (the journal kept) when a file cannot be put back.
  bool RollBack();
  // The set is in: the journal goes, then the copies.
  void Finish();
  // Reads a journal's text; false for anything that is not a whole journal whose files are
  // plain names of the product folder, kvcon.inf last and alone among the handset's own.
  bool Parse(std::string_view text);

 private:
  struct Entry {
    std::string name;
    uint64_t size = 0;
    uint32_t crc = 0;
    bool kept = false;
  };
  std::u16string ReplacedFolder() const;
  std::u16string CopyOf(size_t index) const;
  std::u16string JournalPath() const;
  bool Write() const;
  bool Read();
  void DropCopies() const;

  std::u16string m_folder;
  unsigned m_major = 0, m_minor = 0;
  std::vector<Entry> m_entries;
};
