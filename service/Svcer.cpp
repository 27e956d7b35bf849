// The service's start and stop sequences.
#include "Svcer.h"

#include "FileMonitor.h"
#include "ServiceModule.h"
#include "SvcDialog.h"
#include "SvcTray.h"
#include "handset/Errors.h"
#include "handset/Registry.h"

namespace {

// An absent key, a missing value or a number other than 1, such as 2, all count as off; Start then
// opens the telephony line alone.
bool RealTimeMonitorEnabled() {
  handset::RegistryKey key;
  uint32_t value = 0;
  return handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) == handset::kErrorSuccess &&
         key.GetDword(u"RealTimeMon", value) == handset::kErrorSuccess && value == 1;
}

}  // namespace

int Svcer::Start() {
  int result = 0;
  // Read once per start: a change takes effect at the next start of the service.
  if (RealTimeMonitorEnabled()) {
    if (!hasDialog) hasDialog = CreateSvcDialog();
    if (!hasDialog) {
      Trace("Create SvcDialog fail!\r\n");
      result = 1;
    }
    if (!CreateTray()) {
      Trace("Create Tray fail!\r\n");
      result = 2;
    }
    // The steps run on after a failure and a later code overwrites an earlier one: dialog and tray
    // both failing gives 2.
    if (!RegisterFileChanges(Module().dialog)) result = 3;
  }
  if (!IniTAPILine()) Trace("IniTAPILine fail!\r\n");
  return result;
}

void Svcer::DeInit() {
  // Deregistering takes the dialog's handle, so it has to come before DestroySvcDialog, which
  // clears that handle.
  if (!DeregisterFileChanges(Module().dialog)) Trace("FsChangeDeRegister fail!\r\n");
  RemoveTray(false);
  DestroySvcDialog();
  CloseLine();
}

void Svcer::CleanUp() {
  if (hasDialog) {
    DestroySvcDialog();
    hasDialog = false;
  }
  RemoveTray(true);
  CloseLine();
}
