// kvsUi.dll: the setup hooks the handset's installer calls while it installs or removes the
// suite. Every hook answers that the installer may go on.
#include <string_view>

#include "SetupHooks.h"
#include "TerminateKivProcess.h"
#include "handset/Setup.h"

HANDSET_SETUP_EXPORT int32_t Install_Init(handset::WindowHandle, int32_t, int32_t previouslyInstalled, const char16_t*) {
  // An earlier version's programs hold their files: they end before the files are replaced.
  if (previouslyInstalled != 0) TerminateKivProcess();
  return handset::setup::kInstallContinue;
}

HANDSET_SETUP_EXPORT int32_t Install_Exit(handset::WindowHandle, const char16_t* installDir, uint16_t, uint16_t,
                                          uint16_t, uint16_t, uint16_t) {
  if (installDir != nullptr && *installDir != 0) {
    WriteInstallDir(installDir);
    TerminateKivProcess();
  }
  ActivateKivService();
  return handset::setup::kInstallExitDone;
}

HANDSET_SETUP_EXPORT int32_t Uninstall_Init(handset::WindowHandle, const char16_t*) {
  DeregisterKivService();
  TerminateKivProcess();
  RemoveSpamFolder();
  return handset::setup::kUninstallContinue;
}

HANDSET_SETUP_EXPORT int32_t Uninstall_Exit(handset::WindowHandle) {
  char16_t folder[kSetupMaxPath];
  ReadInstallDir(folder);
  // Only a folder of the product: a damaged or hand-set value is never deleted.
  if (std::u16string_view(folder).find(u"Tarvel") != std::u16string_view::npos) DeleteTree(folder);
  return handset::setup::kUninstallExitDone;
}
