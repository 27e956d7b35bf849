// handset install / uninstall: the device's installer for a package folder of the host.
#include <cstdio>

#include "Command.h"
#include "Installer.h"
#include "RequireDevice.h"

namespace handset::cli {

namespace {

// Hands install and uninstall to the installer once there is exactly one argument and
// RequireDevice agrees. The installer's result is returned unchanged; a refusal by RequireDevice
// gives 1.
int InstallPackage(const Invocation& inv) {
  if (inv.args.size() != 1) {
    return ShowUsage("install");
  }
  if (!RequireDevice("install")) return 1;
  return installer::Install(inv.args[0], stdout, stderr);
}

int UninstallPackage(const Invocation& inv) {
  if (inv.args.size() != 1) {
    return ShowUsage("uninstall");
  }
  if (!RequireDevice("uninstall")) return 1;
  return installer::Uninstall(inv.args[0], stdout, stderr);
}

// The handlers have internal linkage, so these two objects are the only way to reach them.
const Command installCommand("install", "PACKAGEDIR", "Installs a package folder (package.json) on the device.",
                             InstallPackage);
const Command uninstallCommand("uninstall", "NAME", "Removes an installed package.", UninstallPackage);

}  // namespace
}  // namespace handset::cli
