// The suite's registry key: below HKEY_CURRENT_USER it holds the settings and "InstallDir",
// below HKEY_LOCAL_MACHINE the key that update sets are checked with.
#pragma once

inline constexpr const char16_t* kProductKey = u"SOFTWARE\\Tarvel";
