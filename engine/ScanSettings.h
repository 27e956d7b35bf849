// The scanner's settings that every scan reads: "FileType", "KillType" and the archive
// settings.
#pragma once
#include <cstdint>
#include <string_view>

#include "ProductKey.h"

struct ArchiveOptions;
struct ScanContext;

// Reads a REG_DWORD value of the scanner's key (kScannerSettingsKey); false when the key
// or the value is missing or of another type.
bool ReadScannerSetting(std::u16string_view name, uint32_t& value);

// The scanner's rule: the action from "KillType" (a missing value cleans) and the
// executables-only filter on exactly when "FileType" is 1, and the archive settings. The
// sink and the statistics are left as the owner set them.
void FillScanContextFromSettings(ScanContext& context);

// The archive settings, REG_DWORD values of the scanner's key: "ScanArchives" (0 matches
// archives as plain files; missing or any other value opens them), and the limits
// "ArchiveMaxSize" and "ArchiveMaxMemberSize" (bytes), "ArchiveMaxMembers",
// "ArchiveMaxDepth" and "ArchiveMaxRatio". A limit that is missing, of another type or 0
// keeps its default: a limit is never switched off.
void ReadArchiveSettings(ArchiveOptions& options);
