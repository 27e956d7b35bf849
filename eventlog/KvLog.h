// Exports of the event log library "KvLog.dll": plain C entry points, one lock per process,
// one log file shared by the processes that write it.
#pragma once
#include "LogEntry.h"

#define KVLOG_EXPORT extern "C" __attribute__((visibility("default")))

// Every export holds the library's lock for its whole run and releases it on every path.
KVLOG_EXPORT int LOG_Open(const char16_t* path);
KVLOG_EXPORT int LOG_Close();
// The text is formatted from `format` and its arguments; callers with a ready text pass
// it as the argument of "%s", never as the format.
KVLOG_EXPORT int LOG_Write(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same while the log's size on disk is below `limit` bytes, tested against the file
// as every process has written it and in one step with the write, so that writers in
// several processes together pass the limit by one entry at most; 0 when the log is full.
KVLOG_EXPORT int LOG_WriteBelow(int limit, const char* format, ...) __attribute__((format(printf, 2, 3)));
KVLOG_EXPORT int LOG_Read(int index, LogEntry* entry);
KVLOG_EXPORT int LOG_Clear();
KVLOG_EXPORT int LOG_GetCount();
KVLOG_EXPORT int LOG_GetSize();
