// The upgrade program's state.
#include "UpgradeApp.h"

CUpgradeApp& CUpgradeApp::Get() {
  static CUpgradeApp* app = new CUpgradeApp();  // lives to the process's end, with the worker
  return *app;
}
