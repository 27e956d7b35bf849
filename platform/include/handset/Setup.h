// The setup-library contract of the handset's installer: the four hooks a package's setup
// library may export, called by name around the installer's own copying and removal.
//
// Order of an installation: Install_Init, the package's files, registry entries and
// shortcuts, Install_Exit. Order of a removal: Uninstall_Init, the recorded files, entries
// and shortcuts removed, Uninstall_Exit. Texts are UTF-16 with their terminator.
#pragma once
#include <cstdint>

#include "handset/Messages.h"

#pragma GCC visibility push(default)

#define HANDSET_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

namespace handset::setup {

// What Install_Init answers.
enum InstallInitCode : int32_t { kInstallContinue = 0, kInstallCancel = 1 };
// What Install_Exit answers: done, or undo the installation.
enum InstallExitCode : int32_t { kInstallExitDone = 0, kInstallExitUninstall = 1 };
// What Uninstall_Init answers.
enum UninstallInitCode : int32_t { kUninstallContinue = 0, kUninstallCancel = 1 };
// What Uninstall_Exit answers.
enum UninstallExitCode : int32_t { kUninstallExitDone = 0 };

// parent: the installer's window (null when it has none); firstCall: set on the first call
// of an installation; previouslyInstalled: an earlier installation of the package is on the
// device; installDir: the installation folder.
using InstallInitFunction = int32_t (*)(WindowHandle parent, int32_t firstCall, int32_t previouslyInstalled,
                                        const char16_t* installDir);
// The counts are what the installer failed to make: folders, files, registry keys,
// registry values, shortcuts.
using InstallExitFunction = int32_t (*)(WindowHandle parent, const char16_t* installDir, uint16_t failedDirs,
                                        uint16_t failedFiles, uint16_t failedRegKeys, uint16_t failedRegValues,
                                        uint16_t failedShortcuts);
using UninstallInitFunction = int32_t (*)(WindowHandle parent, const char16_t* installDir);
using UninstallExitFunction = int32_t (*)(WindowHandle parent);

}  // namespace handset::setup

#pragma GCC visibility pop
