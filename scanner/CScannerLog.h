// The scanner's use of the event log: the bound log library and the log size limit.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "CLogBinding.h"
#include "LogEntry.h"
#include "ProductLog.h"

class CScannerLog {
 public:
  // The limit at start-up, whatever "LogSize" holds.
  static constexpr int32_t kStartLimit = kLogSizeLimits[0];

  CScannerLog();
  ~CScannerLog();  // unloads the library
  CScannerLog(const CScannerLog&) = delete;
  CScannerLog& operator=(const CScannerLog&) = delete;

  // Loads "KvLog.dll" by file name and, when it loads, opens folder + "KVS.Log". True
  // when the library loaded.
  bool Bind(const std::u16string& programFolder);
  // Loads a library from a given path (tests use the build's library).
  bool BindLibrary(std::u16string_view libraryPath, const std::u16string& logPath);

  // Each call looks its entry point up by name; a missing library or name reports 0, or
  // -1 for the size and the count.
  int GetSize() const;
  int GetCount() const;
  int Read(int index, LogEntry* entry) const;
  int Clear() const;

  // Writes a multibyte text (the argument of a fixed format, never the format itself)
  // when the log's size is below the limit; true when it was written.
  bool WriteLimited(const char* text) const;
  // The same for a UTF-16 text, converted to the ANSI code page and cut to 255 bytes.
  bool WriteLimited(std::u16string_view text) const;

  int32_t Limit() const { return m_limit.load(); }
  void SetLimit(int32_t bytes) { m_limit = bytes; }

 private:
  // The binding keeps no state of its own besides the library; the library has its lock.
  mutable CLogBinding m_binding;
  std::atomic<int32_t> m_limit{kStartLimit};
};
