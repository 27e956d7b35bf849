// The suite's settings in the registry: the name of each of its keys, written here once,
// and the one reader of a setting's DWORD value.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace handset {
class RegistryKey;
}

// The suite's registry key: below HKEY_CURRENT_USER it holds the settings and "InstallDir",
// below HKEY_LOCAL_MACHINE the key that update sets are checked with.
inline constexpr const char16_t* kProductKey = u"SOFTWARE\\Tarvel";

// The programs' keys below HKEY_CURRENT_USER, each written as the program creates it.
inline constexpr const char16_t* kScannerSettingsKey = u"Software\\Tarvel\\KivCE";
// Below it, notes of the files the quarantine is putting back or just put back, which the
// real-time monitor leaves alone (RestoredFiles.h).
inline constexpr const char16_t* kRestoredFilesKey = u"Software\\Tarvel\\KivCE\\Restored";
inline constexpr const char16_t* kCallWardenSettingsKey = u"SOFTWARE\\Tarvel\\CallWarden";
inline constexpr const char16_t* kSmsWardenSettingsKey = u"Software\\Tarvel\\SmsWarden";
inline constexpr const char16_t* kUpgradeSettingsKey = u"Software\\Tarvel\\Upgrade";

// The REG_DWORD value `name` of HKEY_CURRENT_USER\`key`; nothing when the key is missing or
// the value is missing or not a 4-byte REG_DWORD. What a missing or odd value means is
// the caller's rule.
std::optional<uint32_t> ReadSetting(std::u16string_view key, std::u16string_view name);
// The same for a key the caller holds open.
std::optional<uint32_t> ReadSetting(const handset::RegistryKey& key, std::u16string_view name);

// The product folder: "InstallDir" of the suite's key (REG_SZ, at most 255 bytes) +
// "\Sentrix\"; false, with the folder empty, when the value could not be read.
bool ProductFolder(std::u16string& folder);
