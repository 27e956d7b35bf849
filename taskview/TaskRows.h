// What the task manager shows of a snapshot: the row texts, the system programs, and the
// look-ups of one process or thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handset/Process.h"

// "0x%08x" (lower case) or "0x%08X" (upper case).
std::u16string FormatHex(uint32_t value, bool upperCase);
// "%ld" in a buffer of maxChars characters and its terminator: longer numbers are cut.
std::u16string FormatDecimal(long value, size_t maxChars);
// The file name of a path: what follows its last backslash or slash.
std::u16string FileNameOf(std::u16string_view path);
// Whether ending a program with this file name asks first (letter case ignored).
bool IsSystemProgram(std::u16string_view exeFile);

// Look-ups in a snapshot, which may be none; none when nothing matches.
const handset::ProcessEntry* FindProcess(const handset::ToolhelpSnapshot* snapshot, handset::ProcessId pid);
const handset::ThreadEntry* FindThread(const handset::ToolhelpSnapshot* snapshot, handset::ThreadId tid);
std::vector<handset::ThreadEntry> ThreadsOf(const handset::ToolhelpSnapshot* snapshot, handset::ProcessId pid);
