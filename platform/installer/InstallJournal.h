// The journal of one installation: before the installer makes a change on the device it
// writes what it is about to do, so that an installation that is cut off (killed, a lost
// power, an undo of its setup library) is rolled back to the device as it was.
//
// The journal is "\Windows\AppMgr\<name>.journal", one JSON object a line, each written
// and flushed before its change:
//   {"begin": NAME}
//   {"folder": PATH}                                   a folder about to be made
//   {"key": "ROOT\\key"}                               a registry key about to be made
//   {"value": "ROOT\\key", "name": N, "old": null}     a value about to be written: its
//   {"value": ..., "name": N, "old": {"type": T, "data": HEX}}   data before, or none
//   {"file": PATH, "temp": TEMP, "backup": BACKUP}     a file about to be placed: written
//                                                      as TEMP beside it, an existing file
//                                                      moved aside as BACKUP ("" for none)
//                                                      ("readOnly": true when it was)
//   {"done": true}                                     the record is written: complete
// A last line cut off by a kill is ignored: its change had not begun. Rolling back undoes
// the lines from the last to the first: a value gets its old data again, a file the
// installation placed goes and the one it replaced comes back, temporary files go, keys
// and folders it made go when they are empty. A complete journal only loses its backups.
// Each step of a roll-back may be done twice, so one cut off is simply done again.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "handset/FileStore.h"
#include "handset/Json.h"
#include "handset/Registry.h"

namespace handset::installer {

// Reads the next bytes of a file being placed into `buffer`: their count, 0 at the end,
// -1 on a read error.
using FileSource = std::function<long(char* buffer, size_t size)>;

class InstallJournal {
 public:
  // Begins the journal of the installation of `name`; nullptr, with the reason in `error`,
  // when it cannot be written.
  static std::unique_ptr<InstallJournal> Begin(std::u16string_view name, std::string& error);
  ~InstallJournal();
  InstallJournal(const InstallJournal&) = delete;
  InstallJournal& operator=(const InstallJournal&) = delete;

  // Makes every missing folder of `folder`, journalled; `made` gets the new ones, parents
  // first. False (last error set) when a part of it is a file or cannot be made.
  bool MakeFolders(const std::u16string& folder, std::vector<std::u16string>* made);
  // Makes every missing key of `key`, journalled; `made` gets the new ones ("ROOT\key"),
  // parents first. The platform's error on failure.
  uint32_t MakeKeys(RegistryRoot root, const std::u16string& key, std::vector<std::u16string>* made);
  // Writes a value, journalled with the data it had.
  uint32_t SetValue(RegistryRoot root, const std::u16string& key, const std::u16string& name, uint32_t type,
                    const void* data, uint32_t size);
  // Places a file at `target` from `source`, journalled: written to a temporary file in the
  // target's folder, an existing file moved aside, the new one renamed into place. False,
  // with the reason in `error` and the target as it was, when it fails.
  bool PlaceFile(const std::u16string& target, const FileSource& source, std::string& error);

  // Writes the line that makes the journal complete: from then on the installation stands,
  // also when the installer ends before Finish. False when it cannot be written: the
  // journal then still says the installation is to be rolled back.
  bool MarkComplete();
  // The installation is complete (marked so): its backups go and then the journal; false
  // leaves that to the next run.
  bool Finish();
  // Undoes everything journalled and removes the journal; false (the journal kept, to be
  // rolled back again later) when a step could not be undone, each reported to `err`.
  bool RollBack(FILE* out, FILE* err);

 private:
  InstallJournal(std::u16string name, std::u16string path, std::unique_ptr<Stream> stream);
  bool Note(const std::string& line);
  std::u16string name_;
  std::u16string path_;
  std::unique_ptr<Stream> stream_;
  std::vector<JsonValue> lines_;  // as written
  uint32_t files_ = 0;            // numbers the temporary and backup names
};

// The path of the journal of `name`'s installation.
std::u16string JournalPath(std::u16string_view name);

// Rolls back (or, when complete, finishes) every journal an interrupted installation left
// on the device; false when one could not be rolled back fully (each reported to `err`).
// The caller holds the installer's lock.
bool RecoverInterruptedInstalls(FILE* out, FILE* err);

}  // namespace handset::installer
