// The debug line SmsTrap's objects write when their reference count changes.
#pragma once
#include <cstdint>
#include <cstdio>

#include "handset/Debug.h"

// Writes `format` (a printf format with one %d) with the new count.
inline void TraceReferenceCount(const char* format, int32_t count) {
  char line[80];
  std::snprintf(line, sizeof line, format, count);
  handset::DebugOutputAnsi(line);
}
