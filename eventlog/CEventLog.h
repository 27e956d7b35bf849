// The event log of one process: the path of its file, its entries, and the rewrite.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

#include "LogEntry.h"
#include "LogImage.h"
#include "handset/FileStore.h"
#include "handset/Time.h"

// The date and time texts of an entry: "%d-%d-%d" and "%d:%d:%d", no leading zeros.
void FormatLogDate(const handset::LocalTime& t, char (&date)[kLogDateRoom],
                   char (&time)[kLogTimeRoom]);

// Not locked within a process: the library's exports serialise every call. Between
// processes (the scanner, the service and the inbox's rule client write one file), every
// change takes the lock of the file's folder, reads the file again when another process
// replaced it since, adds to what it holds and replaces it whole; the count and the size
// read it again when it was replaced (a read keeps to the list they left). So no writer's
// entry is lost or torn, and each entry is whole in every file a reader sees. Running out of memory throws std::bad_alloc, which the exports
// turn into their failure result.
class CEventLog {
 public:
  // Keeps `path` for all later rewrites (none when it is missing or kMaxPath characters
  // or longer, so that a cut path can never name another file), empties the list and
  // reads the file, creating it empty when missing. 1 when the file was opened and read
  // whole; 0 otherwise, with every entry that survived damage in the list.
  int Open(const char16_t* path);
  // Rewrites the file from the list; 1 when it was written.
  int Close();
  // Adds an entry with the text formatted from `format` (at most 511 bytes, else 0 and
  // nothing changes) and the current local date and time, then rewrites the file. 1 when
  // the file was written; 0 when not, the entry then staying in the list (and reaching the
  // file with the next rewrite that succeeds).
  int Write(const char* format, va_list args);
  // The same, but only while the log's size on disk, as the file holds it at this moment
  // for every process, is below `limit`: the test and the write are one step, so writers
  // in several processes together pass the limit by one entry at most. 0 and nothing
  // changes when the log is full.
  int WriteBelow(int limit, const char* format, va_list args);
  // Copies entry `index` (0 = oldest); 0 and `entry` untouched when there is none. It
  // reads the list as the last count, size or change left it, so the indices a reader
  // took from the count name the same entries while it reads them.
  int Read(int index, LogEntry* entry) const;
  // Empties the list and the file; always 1.
  int Clear();
  int GetCount();
  int GetSize();

 private:
  // How long a change waits for another process's change to end.
  static constexpr uint32_t kLockWaitMs = 10000;

  int Add(const char* format, va_list args, const int* limit);
  // Reads the file again when it is no longer the one the list holds; false when it could
  // not be read (the list then stays as it was).
  // A change (forChange) also reads a file whose identity cannot be trusted.
  bool Refresh(bool forChange);
  enum class LoadResult { kNotRead, kDamaged, kWhole };
  // Reads the file into the list, with the entries not yet written after them.
  LoadResult Load(std::u16string_view mode);
  bool Rewrite();
  std::u16string Folder() const;

  std::u16string m_path;
  LogImage m_entries;
  // Entries of this process in the list that no rewrite has put into the file yet.
  std::vector<LogEntry> m_unwritten;
  // The file the list was read from or last written to; unknown when none.
  handset::FileId m_file;
};
