// Confirming the settings dialog.
#include "SettingsChoice.h"

#include "CAppConfig.h"
#include "CScannerLog.h"
#include "KillAction.h"
#include "ProductLog.h"
#include "ScanContext.h"

// Turns list entries into stored settings and back, and applies a confirmed choice to the
// configuration, the running scan and the log. Stored values and entries are range-checked before
// use, so an odd registry value cannot index past the limits table. The settings keep the entry's
// index; only the log receives bytes.
int SelectionOf(int32_t stored, int entries) {
  return stored >= 0 && stored < entries ? stored : kNoSelection;
}

static_assert(std::size(kLogSizeLimits) == kLogSizeEntries);

int32_t LogLimitOfEntry(int entry) {
  return entry >= 0 && entry < kLogSizeEntries ? kLogSizeLimits[entry] : 0;
}

int LogSizeEntryOf(int32_t stored) { return stored >= 0 && stored < kLogSizeEntries ? stored : 0; }

int32_t StartLogLimit(const CAppConfig& config) { return LogLimitOfEntry(LogSizeEntryOf(config.GetLogSize())); }

void ApplySettingsChoice(const SettingsChoice& choice, const CAppConfig& config,
                         ScanContext* context, CScannerLog& log) {
  // Each list is judged on its own: kNoSelection is -1, fails the range check and leaves that
  // setting alone.
  if (choice.fileType >= 0 && choice.fileType < kFileTypeEntries) {
    config.SetFileType(choice.fileType);
    if (context != nullptr) context->executablesOnly = choice.fileType;
  }
  if (choice.action >= 0 && choice.action < kActionEntries) {
    config.SetKillType(choice.action);
    if (context != nullptr) context->action = KillAction::FromKillType(choice.action);
  }
  if (choice.logSize >= 0 && choice.logSize < kLogSizeEntries) {
    config.SetLogSize(choice.logSize);
    log.SetLimit(LogLimitOfEntry(choice.logSize));
  }
}
