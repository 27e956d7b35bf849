// The service's start and stop sequences.
#include "Svcer.h"

#include "FileMonitor.h"
#include "ProductKey.h"
#include "ServiceModule.h"
#include "SvcDialog.h"
#include "SvcTray.h"

int Svcer::Start() {
  int result = 0;
  // Read once per start: a change takes effect at the next start of the service.
  if (ReadSetting(kProductKey, u"RealTimeMon") == 1u) {
    if (!hasDialog) hasDialog = CreateSvcDialog();
    if (!hasDialog) {
      Trace("Create SvcDialog fail!\r\n");
      result = 1;
    }
    if (!CreateTray()) {
      Trace("Create Tray fail!\r\n");
      result = 2;
    }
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
