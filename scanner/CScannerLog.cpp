// The scanner's size-limited writes to the bound log library.
#include "CScannerLog.h"

CScannerLog::CScannerLog() = default;
CScannerLog::~CScannerLog() = default;

bool CScannerLog::Bind(const std::u16string& programFolder) {
  return BindLibrary(u"KvLog.dll", programFolder + u"KVS.Log");
}

bool CScannerLog::BindLibrary(std::u16string_view libraryPath, const std::u16string& logPath) {
  if (!m_binding.Load(libraryPath)) return false;
  m_binding.Open(logPath.c_str());
  return true;
}

int CScannerLog::GetSize() const { return m_binding.GetSize(); }
int CScannerLog::GetCount() const { return m_binding.GetCount(); }
int CScannerLog::Read(int index, LogEntry* entry) const { return m_binding.Read(index, entry); }
int CScannerLog::Clear() const { return m_binding.Clear(); }

bool CScannerLog::WriteLimited(const char* text) const {
  if (!m_binding.IsLoaded()) return false;
  // The size test runs before the write, so the log may pass the limit by one entry.
  return m_binding.WriteBelow(m_limit.load(), text) != 0;
}

bool CScannerLog::WriteLimited(std::u16string_view text) const {
  return WriteLimited(ToLogText(text).c_str());
}
