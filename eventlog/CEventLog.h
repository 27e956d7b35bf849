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

// Not locked: the library's exports serialise every call. Running out of memory throws
// std::bad_alloc, which the exports turn into their failure result.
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
  // the file was written; 0 when not, the entry then staying in the list.
  int Write(const char* format, va_list args);
  // Copies entry `index` (0 = oldest); 0 and `entry` untouched when there is none.
  int Read(int index, LogEntry* entry) const;
  // Empties the list and the file; always 1.
  int Clear();
  int GetCount() const { return static_cast<int>(m_entries.Count()); }
  int GetSize() const;

 private:
  bool Rewrite() const;

  std::u16string m_path;
  LogImage m_entries;
};
