// The service's trace file "KivSvc.log": fixed 8-bit lines appended and flushed one by one.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

class CServiceTrace {
 public:
  // A trace that grows past this many bytes is renamed to its one older copy (the name
  // with ".old" added, replacing an earlier one) and begun again.
  static constexpr size_t kLimit = 1024 * 1024;

  CServiceTrace() = default;
  CServiceTrace(const CServiceTrace&) = delete;
  CServiceTrace& operator=(const CServiceTrace&) = delete;

  // Opens `path` for appending, creating it when missing; false leaves the trace closed.
  bool Open(const std::u16string& path);
  void Close();
  bool IsOpen() const;
  // Whether `path` names the trace's file (without regard to case, as the store's names).
  bool IsFile(std::u16string_view path) const;
  // Appends the text and closes the file again; nothing when the trace is closed.
  void Write(const char* text);
  void Write(const std::string& text) { Write(text.c_str()); }

 private:
  mutable std::mutex m_lock;  // the host's thread and the service thread both write
  std::u16string m_path;
  bool m_open = false;
};
