// The settings dialog's three lists and what confirming them changes.
#pragma once
#include <cstdint>

class CAppConfig;
class CScannerLog;
struct ScanContext;

constexpr int kNoSelection = -1;
constexpr int kActionEntries = 3;    // clean, delete, ignore
constexpr int kFileTypeEntries = 2;  // all files, program files
constexpr int kLogSizeEntries = 3;   // 50 KB, 100 KB, 256 KB

// The list entry a stored value selects: the value itself when it is an index of the
// list, otherwise none (-1 for a missing value, the first start's "LogSize" of 50).
int SelectionOf(int32_t stored, int entries);

// The log size limit in bytes of a log size entry (0, 1, 2); 0 for any other entry.
int32_t LogLimitOfEntry(int entry);
// The log size entry a stored "LogSize" stands for: 0, 1 or 2 as stored; anything else (the
// first start's 50, a missing or odd value) is entry 0, the 50 KB the log then has.
int LogSizeEntryOf(int32_t stored);
// The log size limit the program starts with: the stored setting's.
int32_t StartLogLimit(const CAppConfig& config);

// The dialog's choices when it is confirmed; kNoSelection changes nothing of that list.
struct SettingsChoice {
  int fileType = kNoSelection;
  int action = kNoSelection;
  int logSize = kNoSelection;
};

// Writes the chosen values and gives them effect at once: the running scan's context
// (may be none) takes the filter and the action, the log takes its limit. A failed
// registry write does not stop the in-memory change.
void ApplySettingsChoice(const SettingsChoice& choice, const CAppConfig& config,
                         ScanContext* context, CScannerLog& log);
