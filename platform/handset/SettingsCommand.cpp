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
      std::fprintf(stderr, "handset settings: '%s' is not NAME=VALUE\n"
                           "usage: handset settings [NAME=VALUE...]\n", arg.c_str());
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

const Command settingsCommand("settings", "[NAME=VALUE...]   print or change the device's settings", Settings);

}  // namespace
}  // namespace handset::cli
