// The run-time binding of the event log library "KvLog.dll", the scanner's and the other
// writers'.
#pragma once
#include <memory>
#include <string_view>

#include "LogEntry.h"

namespace handset {
class Library;
}

// Loads the library by file name and looks each entry point up by name at the moment of
// the call. Without the library, or without the entry point, a call is skipped and
// reports 0 (Open, Write, Read, Clear) or -1 (GetSize, GetCount). The log's own file is
// rewritten by the library on every change, so the binding never calls LOG_Close.
class CLogBinding {
 public:
  CLogBinding();
  ~CLogBinding();  // unloads the library
  CLogBinding(const CLogBinding&) = delete;
  CLogBinding& operator=(const CLogBinding&) = delete;

  // Loads "KvLog.dll" through the platform's library search (or the given name); an
  // earlier library is unloaded first.
  bool Load(std::u16string_view name = u"KvLog.dll");
  void Unload();
  bool IsLoaded() const { return m_library != nullptr; }

  int Open(const char16_t* path);
  // Writes `text` as the argument of "%s", so a "%" in it is never read as a conversion.
  int Write(const char* text);
  // Writes `text` the same way while the log's size is below `limit`: through
  // LOG_WriteBelow, which tests the file as every process wrote it and writes in the same
  // step, or, with a library that lacks it, by LOG_GetSize and then LOG_Write.
  int WriteBelow(int limit, const char* text);
  int Read(int index, LogEntry* entry);
  int Clear();
  int GetSize();
  int GetCount();

 private:
  void* Find(const char* name) const;

  std::unique_ptr<handset::Library> m_library;
};
