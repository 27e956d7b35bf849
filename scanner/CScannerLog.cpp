// Binding of the log library by name and the scanner's size-limited writes.
#include "CScannerLog.h"

#include "handset/Library.h"
#include "handset/Text.h"

namespace {

using OpenFn = int (*)(const char16_t*);
using WriteFn = int (*)(const char*, ...);
using ReadFn = int (*)(int, LogEntry*);
using PlainFn = int (*)();

constexpr size_t kLogTextRoom = 256;  // 255 bytes and the terminator

}  // namespace

CScannerLog::CScannerLog() = default;
CScannerLog::~CScannerLog() = default;

bool CScannerLog::Bind(const std::u16string& programFolder) {
  return BindLibrary(u"KvLog.dll", programFolder + u"KVS.Log");
}

bool CScannerLog::BindLibrary(std::u16string_view libraryPath, const std::u16string& logPath) {
  m_library = handset::Library::Load(libraryPath);
  if (!m_library) return false;
  if (auto open = m_library->Export<OpenFn>("LOG_Open")) open(logPath.c_str());
  return true;
}

int CScannerLog::GetSize() const {
  if (!m_library) return -1;
  auto fn = m_library->Export<PlainFn>("LOG_GetSize");
  return fn ? fn() : -1;
}

int CScannerLog::GetCount() const {
  if (!m_library) return -1;
  auto fn = m_library->Export<PlainFn>("LOG_GetCount");
  return fn ? fn() : -1;
}

int CScannerLog::Read(int index, LogEntry* entry) const {
  if (!m_library) return 0;
  auto fn = m_library->Export<ReadFn>("LOG_Read");
  return fn ? fn(index, entry) : 0;
}

int CScannerLog::Clear() const {
  if (!m_library) return 0;
  auto fn = m_library->Export<PlainFn>("LOG_Clear");
  return fn ? fn() : 0;
}

bool CScannerLog::WriteLimited(const char* text) const {
  if (!m_library) return false;
  // The size test runs before the write, so the log may pass the limit by one entry.
  if (GetSize() >= m_limit.load()) return false;
  auto fn = m_library->Export<WriteFn>("LOG_Write");
  return fn != nullptr && fn("%s", text) != 0;
}

bool CScannerLog::WriteLimited(std::u16string_view text) const {
  return WriteLimited(ToLogText(text).c_str());
}

std::string ToLogText(std::u16string_view text) {
  char buffer[kLogTextRoom];
  handset::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}
