// The event log of one process: the path of its file, its entries, and the rewrite.
#include "CEventLog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "CIOFile.h"
#include "handset/Errors.h"
#include "LogImage.h"

void FormatLogDate(const handset::LocalTime& t, char (&date)[kLogDateRoom],
                   char (&time)[kLogTimeRoom]) {
  std::snprintf(date, kLogDateRoom, "%d-%d-%d", t.year, t.month, t.day);
  std::snprintf(time, kLogTimeRoom, "%d:%d:%d", t.hour, t.minute, t.second);
}

int CEventLog::Open(const char16_t* path) {
  m_entries.Clear();
  m_unwritten.clear();
  m_path.clear();
  m_file = {};
  if (path == nullptr) return 0;
  const std::u16string_view given(path);
  if (given.empty() || given.size() >= handset::kMaxPath) return 0;
  m_path = given;
  return Load(u"a+b") == LoadResult::kWhole ? 1 : 0;
}

CEventLog::LoadResult CEventLog::Load(std::u16string_view mode) {
  CIOFile file;
  if (!file.Open(m_path, mode)) {
    m_file = {};
    return LoadResult::kNotRead;
  }
  // The file is read into one buffer of its size, which the table keeps when the file is
  // exactly as this library writes it.
  const int32_t length = file.GetLength();
  std::vector<uint8_t> image(length > 0 ? static_cast<size_t>(length) : 0);
  bool readOk = length >= 0 && file.Seek(0, 0);
  if (readOk && length > 0) {
    // What could be read before a failure still counts, as a cut file's entries do.
    const unsigned got = file.Read(image.data(), 1, static_cast<unsigned>(length));
    image.resize(got);
    readOk = got == static_cast<unsigned>(length);
  } else if (!readOk) {
    image.clear();
  }
  // The identity of the file read, taken from the open stream: a file put in its place
  // meanwhile is another.
  const handset::FileId id = file.Id();
  file.Close();
  const bool whole = m_entries.Parse(std::move(image));
  for (const LogEntry& e : m_unwritten) m_entries.Append(e);
  // A file that could not be read whole is read again at the next change, which must not
  // write back less than the file holds.
  m_file = readOk ? id : handset::FileId{};
  if (!readOk) return LoadResult::kNotRead;
  return whole ? LoadResult::kWhole : LoadResult::kDamaged;
}

bool CEventLog::Refresh(bool forChange) {
  if (m_path.empty()) return false;
  handset::FileId now;
  if (!handset::GetFileId(m_path, now)) {
    const uint32_t error = handset::GetLastError();
    if (error != handset::kErrorFileNotFound && error != handset::kErrorPathNotFound) return false;
    // No file: the log holds nothing but what this process has not written yet.
    if (m_file.known || m_entries.Count() != m_unwritten.size()) {
      m_entries.Clear();
      for (const LogEntry& e : m_unwritten) m_entries.Append(e);
    }
    m_file = {};
    return true;
  }
  // Every writer replaces the file whole, so the same file is the same content. Where the
  // host gives no birth time a number freed by one replacement may name the next file,
  // so a change reads the file again whatever its identity says.
  if (now.SameAs(m_file) && (now.birth != 0 || !forChange)) return true;
  // A damaged file still counts as read: what survived is what the next rewrite keeps.
  return Load(u"rb") != LoadResult::kNotRead;
}

std::u16string CEventLog::Folder() const {
  const size_t slash = m_path.find_last_of(u"\\/");
  if (slash == std::u16string::npos) return u".";
  return m_path.substr(0, slash == 0 ? 1 : slash);
}

bool CEventLog::Rewrite() {
  if (m_path.empty()) return false;
  if (!handset::WriteFileAtomic(m_path, m_entries.Data(), m_entries.Size())) return false;
  m_unwritten.clear();
  // No other writer runs while the lock is held, so the file named now is this one.
  handset::FileId id;
  m_file = handset::GetFileId(m_path, id) ? id : handset::FileId{};
  return true;
}

int CEventLog::Close() {
  if (m_path.empty()) return 0;
  auto lock = handset::FolderLock::Acquire(Folder(), kLockWaitMs);
  if (lock == nullptr || !Refresh(true)) return 0;
  return Rewrite() ? 1 : 0;
}

int CEventLog::Add(const char* format, va_list args, const int* limit) {
  if (format == nullptr) return 0;
  char text[kLogEventRoom];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return 0;
  LogEntry entry;
  std::memset(&entry, 0, sizeof entry);
  FormatLogDate(handset::GetLocalTime(), entry.date, entry.time);
  SetLogField(entry.event, kLogEventRoom, text, static_cast<size_t>(n));
  // The file is read again and written back under the folder's lock, so an entry another
  // process wrote meanwhile is kept. Without the lock or the file the entry waits in the
  // list for the next change.
  std::unique_ptr<handset::FolderLock> lock;
  if (!m_path.empty()) lock = handset::FolderLock::Acquire(Folder(), kLockWaitMs);
  const bool current = lock != nullptr && Refresh(true);
  if (limit != nullptr && m_entries.DiskSize() >= *limit) return 0;
  m_entries.Append(entry);
  m_unwritten.push_back(entry);
  if (!current) return 0;
  return Rewrite() ? 1 : 0;
}

int CEventLog::Write(const char* format, va_list args) { return Add(format, args, nullptr); }

int CEventLog::WriteBelow(int limit, const char* format, va_list args) { return Add(format, args, &limit); }

int CEventLog::Read(int index, LogEntry* entry) const {
  if (entry == nullptr || index < 0) return 0;
  if (static_cast<size_t>(index) >= m_entries.Count()) return 0;
  m_entries.Read(static_cast<size_t>(index), *entry);
  return 1;
}

int CEventLog::Clear() {
  m_entries.Clear();
  m_unwritten.clear();
  m_file = {};
  if (m_path.empty()) return 1;
  // Cleared also when another process holds the lock past the wait: the user asked.
  auto lock = handset::FolderLock::Acquire(Folder(), kLockWaitMs);
  handset::FileId id;
  if (handset::WriteFileAtomic(m_path, nullptr, 0) && handset::GetFileId(m_path, id)) m_file = id;
  return 1;
}

int CEventLog::GetCount() {
  Refresh(false);
  return static_cast<int>(m_entries.Count());
}

int CEventLog::GetSize() {
  Refresh(false);
  return m_entries.DiskSize();
}
