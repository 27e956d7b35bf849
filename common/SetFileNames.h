// The names of an update set's files, and the names beside them that the handset uses
// itself: one rule for kvpack, the upgrade program, the applier and the journal reader.
#pragma once
#include <string_view>

inline constexpr const char16_t* kConfName = u"kvcon.inf";
inline constexpr const char16_t* kUpdateListName = u"kvcon.mft";
// The product folder's folder that the upgrade program fetches into, and the folder
// inside it where the applier keeps the files it replaces until the set is in whole.
inline constexpr const char16_t* kUpdateFolderName = u"Update";
inline constexpr const char16_t* kReplacedFolderName = u"Replaced";

// A name (bytes in the system code page) that stays inside its folder: no separator, no
// "..", no drive, no control character, not empty, at most 63 bytes.
bool IsPlainFileName(std::string_view name);
// A name the handset uses itself in the product folder or its update folder, whatever its
// letter case: the update folder, the folder of what the applier replaces, the
// configuration and the signed list.
bool IsReservedSetName(std::string_view name);
