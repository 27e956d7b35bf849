// The service's trace file "KivSvc.log": fixed 8-bit lines appended and flushed one by one.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "handset/FileStore.h"


class CServiceTrace {
 public:
  // A trace that grows past this many bytes is renamed to its one older copy (the name
  // with ".old" added, replacing an earlier one) and begun again.
  static constexpr size_t kLimit = 1024 * 1024;

  CServiceTrace() = default;
  ~CServiceTrace();
  CServiceTrace(const CServiceTrace&) = delete;
  CServiceTrace& operator=(const CServiceTrace&) = delete;

  // Opens `path` for appending, creating it when missing; false leaves the trace closed.
  bool Open(const std::u16string& path);
  void Close();
  bool IsOpen() const;
  // Appends the text and flushes; nothing when the trace is closed.
  void Write(const char* text);
  void Write(const std::string& text) { Write(text.c_str()); }

 private:
  bool Reopen();

  std::mutex m_lock;  // the host's thread and the service thread both write
  std::u16string m_path;
  std::unique_ptr<handset::Stream> m_file;
};
