// The handset's installer: puts a package folder's files, registry entries and shortcuts on
// the device around the hooks of the package's setup library, records what it installed,
// and removes exactly that again.
//
// A package folder holds "package.json" and the files it names:
//   {"name": "Example", "installDir": "\\Program Files\\Example", "setup": "setup.dll",
//    "files": [{"source": "a.exe", "folder": "%InstallDir%\\Bin"}],
//    "registry": [{"key": "HKEY_CURRENT_USER\\Software\\Example", "value": "On", "dword": 1, "keep": true},
//                 {"key": "HKEY_LOCAL_MACHINE\\Services\\X", "value": "Dll", "sz": "%InstallDir%\\x.dll"}],
//    "shortcuts": [{"name": "Example", "folder": "\\Windows\\Start Menu\\Programs",
//                   "target": "%InstallDir%\\Bin\\a.exe"}]}
// "%InstallDir%" in a folder, a registry text or a shortcut target stands for the
// installation folder. A registry entry with "keep" is a user setting: an existing value is
// not overwritten and removal leaves it. "setup" is optional.
//
// What an installation made is recorded (InstallRecord.h) and removed again by the
// removal, which leaves what is not the package's: a file of the handset itself or of
// another package, and a value that was there before gets its old data back. An
// installation never replaces a file it did not place for this package, and every change it
// makes is journalled first (InstallJournal.h): one that is cut off is rolled back at the
// next installation, removal or boot.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

namespace handset::installer {

// Exit codes of the two commands.
constexpr int kDone = 0;
constexpr int kFailed = 1;     // installed or removed, but some items failed (each reported)
constexpr int kRefused = 2;    // bad package or unknown name: nothing changed
constexpr int kCancelled = 3;  // a setup hook cancelled: nothing changed

// Installs the package folder on the current device, printing each step to `out` and each
// failure to `err`; the last line on `out` of an installation is "installed: NAME".
int Install(const std::filesystem::path& packageDir, FILE* out, FILE* err);
// Removes the installation recorded under `name`.
int Uninstall(const std::string& name, FILE* out, FILE* err);
// Rolls back what an interrupted installation left, unless an installer runs right now.
void RecoverAtBoot(FILE* out, FILE* err);

}  // namespace handset::installer
