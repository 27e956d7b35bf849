// Reading the scanner's settings for a scan.
#include "ScanSettings.h"

#include "KillAction.h"
#include "ScanContext.h"

// Turns registry values into the settings of a scan. ReadScannerSetting leaves `value` untouched
// on failure, so a default preset by the caller survives a missing entry;
// FillScanContextFromSettings relies on this and then has ReadArchiveSettings fill the archive
// part.
bool ReadScannerSetting(std::u16string_view name, uint32_t& value) {
  std::optional<uint32_t> read = ReadSetting(kScannerSettingsKey, name);
  if (!read) return false;
  value = *read;
  return true;
}

void FillScanContextFromSettings(ScanContext& context) {
  // A missing value reads as -1; the value is read unsigned and handed on as an int.
  uint32_t killType = 0xFFFFFFFFu;
  uint32_t fileType = 0xFFFFFFFFu;
  ReadScannerSetting(u"KillType", killType);
  ReadScannerSetting(u"FileType", fileType);
  context.action = KillAction::FromKillType(static_cast<int32_t>(killType));
  context.executablesOnly = static_cast<int32_t>(fileType) == 1 ? 1 : 0;
  ReadArchiveSettings(context.archives);
}

void ReadArchiveSettings(ArchiveOptions& options) {
  // Starts from the defaults, so that nothing set by an earlier scan outlives the removal of its
  // registry value.
  options = ArchiveOptions{};
  uint32_t value = 0;
  if (ReadScannerSetting(u"ScanArchives", value)) options.scan = value != 0;
  ArchiveLimits& limits = options.limits;
  // `value` is reused by all the reads; && stops at a failed one, so a number left by the previous
  // setting is never taken for this limit.
  if (ReadScannerSetting(u"ArchiveMaxSize", value) && value != 0) limits.archiveBytes = value;
  if (ReadScannerSetting(u"ArchiveMaxMemberSize", value) && value != 0) limits.memberBytes = value;
  if (ReadScannerSetting(u"ArchiveMaxMembers", value) && value != 0) limits.members = value;
  if (ReadScannerSetting(u"ArchiveMaxDepth", value) && value != 0) limits.depth = value;
  if (ReadScannerSetting(u"ArchiveMaxRatio", value) && value != 0) limits.ratio = value;
}
