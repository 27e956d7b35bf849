// The event log of one process: the path of its file, its entries, and the rewrite.
#include "CEventLog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "CIOFile.h"
#include "LogImage.h"

void FormatLogDate(const handset::LocalTime& t, char (&date)[kLogDateRoom],
                   char (&time)[kLogTimeRoom]) {
  std::snprintf(date, kLogDateRoom, "%d-%d-%d", t.year, t.month, t.day);
  std::snprintf(time, kLogTimeRoom, "%d:%d:%d", t.hour, t.minute, t.second);
}

int CEventLog::Open(const char16_t* path) {
  m_entries.Clear();
  m_path.clear();
  if (path == nullptr) return 0;
  const std::u16string_view given(path);
  if (given.empty() || given.size() >= handset::kMaxPath) return 0;
  m_path = given;
  CIOFile file;
  if (!file.Open(m_path, u"a+b")) return 0;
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
  file.Close();
  const bool whole = m_entries.Parse(std::move(image));
  return readOk && whole ? 1 : 0;
}

bool CEventLog::Rewrite() const {
  if (m_path.empty()) return false;
  return handset::WriteFileAtomic(m_path, m_entries.Data(), m_entries.Size());
}

int CEventLog::Close() { return Rewrite() ? 1 : 0; }

int CEventLog::Write(const char* format, va_list args) {
  if (format == nullptr) return 0;
  char text[kLogEventRoom];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0 || static_cast<size_t>(n) >= sizeof text) return 0;
  LogEntry entry;
  std::memset(&entry, 0, sizeof entry);
  FormatLogDate(handset::GetLocalTime(), entry.date, entry.time);
  SetLogField(entry.event, kLogEventRoom, text, static_cast<size_t>(n));
  m_entries.Append(entry);
  return Rewrite() ? 1 : 0;
}

int CEventLog::Read(int index, LogEntry* entry) const {
  if (entry == nullptr || index < 0 || static_cast<size_t>(index) >= m_entries.Count()) return 0;
  m_entries.Read(static_cast<size_t>(index), *entry);
  return 1;
}

int CEventLog::Clear() {
  m_entries.Clear();
  if (!m_path.empty()) handset::WriteFileAtomic(m_path, nullptr, 0);
  return 1;
}

int CEventLog::GetSize() const { return m_entries.DiskSize(); }
