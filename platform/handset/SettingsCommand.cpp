// handset settings: prints the device's settings, or changes the ones given as NAME=VALUE.
#include <cstdio>
#include <string>

#include "Command.h"
#include "RequireDevice.h"
#include "SettingsText.h"
#include "handset/Device.h"

namespace handset::cli {

namespace {

int Settings(const Invocation& inv) {
  if (!RequireDevice("settings")) return 1;
  Device* device = Device::Current();
  DeviceSettings settings = device->Settings();
  // Every change is checked before any is saved, so a bad one changes nothing.
  for (const std::string& arg : inv.args) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      UsageError("settings", "'" + arg + "' is not NAME=VALUE");
      return 2;
    }
    std::string error;
    if (!ApplySetting(settings, arg.substr(0, eq), arg.substr(eq + 1), error)) {
      std::fprintf(stderr, "handset settings: %s\n", error.c_str());
      return 2;
    }
  }
  if (!inv.args.empty() && !device->SaveSettings(settings)) {
    std::fprintf(stderr, "handset settings: cannot write %s\n", device->SettingsFile().c_str());
    return 1;
  }
  for (const auto& [name, value] : SettingsAsText(settings)) std::printf("%s=%s\n", name.c_str(), value.c_str());
  return 0;
}

const Command settingsCommand(
    "settings", "[NAME=VALUE...]",
    "Prints or changes the device's settings.\n"
    "The changes given are all checked before any is saved; then every setting is printed.",
    Settings,
    "The settings:\n"
    "  platform=TEXT        the platform type, such as SmartPhone or PocketPC\n"
    "  os=TEXT              the operating system's name, such as \"Windows CE\"\n"
    "  os_version=M.N[.B]   its version, such as 5.2.1236\n"
    "  screen=WxH           the screen size, each 1 to 4096, such as 240x320\n"
    "  gprs=up|down         whether a GPRS connection comes up\n"
    "  desktop_link=yes|no  whether a desktop link is present\n"
    "  proxy=[*|HOST:PORT]  the proxy the connection reports (* one without a server name)\n"
    "  dialup=NAME[,NAME]   the entry names of the open connections\n"
    "  card=[FOLDER]        insert a storage card mapped to the host FOLDER; card= removes it");

}  // namespace
}  // namespace handset::cli
