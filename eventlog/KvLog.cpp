// Exports of the event log library "KvLog.dll": plain C entry points, one lock per process,
// one log file shared by the processes that write it.
#include "KvLog.h"

#include <cstdarg>
#include <new>

#include "CEventLog.h"
#include "handset/Thread.h"

namespace {

// Created when the library is loaded into a process and destroyed when it is unloaded.
handset::CriticalSection g_lock;
CEventLog g_log;

// Runs one export under the lock. Running out of memory is reported as 0; nothing may
// escape through a C entry point.
template <typename F>
int Locked(F body) {
  handset::CriticalSectionLock hold(g_lock);
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

int LOG_Open(const char16_t* path) {
  return Locked([&] { return g_log.Open(path); });
}

int LOG_Close() {
  return Locked([] { return g_log.Close(); });
}

int LOG_Write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Locked([&] { return g_log.Write(format, args); });
  va_end(args);
  return result;
}

int LOG_WriteBelow(int limit, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = Locked([&] { return g_log.WriteBelow(limit, format, args); });
  va_end(args);
  return result;
}

int LOG_Read(int index, LogEntry* entry) {
  return Locked([&] { return g_log.Read(index, entry); });
}

int LOG_Clear() {
  return Locked([] { return g_log.Clear(); });
}

int LOG_GetCount() {
  return Locked([] { return g_log.GetCount(); });
}

int LOG_GetSize() {
  return Locked([] { return g_log.GetSize(); });
}
