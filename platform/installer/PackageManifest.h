// The manifest of a package folder ("package.json", described in Installer.h), read and
// checked before anything is installed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackageFolder.h"
#include "handset/Registry.h"

namespace handset::installer {

// A registry entry of the manifest.
struct RegEntry {
  RegistryRoot root = RegistryRoot::kCurrentUser;
  std::u16string key;    // below the root
  std::u16string value;  // the value's name
  bool isDword = false;
  uint32_t dword = 0;
  std::u16string text;
  bool keep = false;
};

struct FileEntry {
  std::string source;      // below the package folder, "/" separating
  std::u16string target;   // device path
};

struct Shortcut {
  std::u16string path;     // the .lnk file
  std::u16string target;
};

struct Manifest {
  std::u16string name;
  std::u16string installDir;
  std::string setup;  // file name in the package, may be empty
  std::vector<FileEntry> files;
  std::vector<RegEntry> registry;
  std::vector<Shortcut> shortcuts;
};

// The installer's own folder on the device: the kept setup libraries, the journals.
inline constexpr std::u16string_view kAppMgrFolder = u"\\Windows\\AppMgr";
// The key below HKEY_LOCAL_MACHINE of the installations' records.
inline constexpr std::u16string_view kAppsKey = u"Software\\Apps";

// A device path of the manifest in its one spelling: "\A\B", every name one the handset's
// file system allows (no control characters, none of \ / : * ? " < > |, no "." or ".."),
// repeated backslashes and a trailing one dropped; nullopt when it is none.
std::optional<std::u16string> CleanDevicePath(std::u16string_view path);

// Reads and checks the manifest; an error text when it cannot be used. Besides its form it
// refuses what no package may do: a file or shortcut at a file of the handset itself or in
// the installer's folder, two entries for one file, a registry entry among the records.
std::optional<Manifest> ReadManifest(const PackageFolder& folder, std::string& error);

}  // namespace handset::installer
