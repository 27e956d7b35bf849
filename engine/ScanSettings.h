// The scanner's settings that every scan reads: "FileType" and "KillType".
#pragma once
#include <cstdint>
#include <string_view>

struct ScanContext;

// HKEY_CURRENT_USER\Software\Tarvel\KivCE.
constexpr const char16_t* kScannerSettingsKey = u"Software\\Tarvel\\KivCE";

// Reads a REG_DWORD value of the scanner's key; false when the key or the value is
// missing or of another type.
bool ReadScannerSetting(std::u16string_view name, uint32_t& value);

// The scanner's rule: the action from "KillType" (a missing value cleans) and the
// executables-only filter on exactly when "FileType" is 1. The sink and the statistics
// are left as the owner set them.
void FillScanContextFromSettings(ScanContext& context);
