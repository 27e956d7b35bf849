// handset create: makes the device folder with its store, registry and settings.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Command.h"
#include "SettingsText.h"
#include "handset/Device.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// The handset kinds there are, as the device settings spell them.
constexpr const char* kPlatforms[] = {"SmartPhone", "PocketPC"};

// The kind a --platform value names, in any letter case; empty when it names none.
std::string KnownPlatform(const std::string& value) {
  for (const char* kind : kPlatforms) {
    if (EqualsNoCase(Utf8ToUtf16(value), Utf8ToUtf16(kind))) return kind;
  }
  return {};
}

int Create(const Invocation& inv) {
  DeviceSettings settings;
  bool optionsGiven = false;
  for (size_t i = 0; i < inv.args.size(); ++i) {
    const std::string& arg = inv.args[i];
    std::string name, value;
    size_t eq = arg.find('=');
    std::string option = arg.substr(0, eq);
    if (option == "--platform" || option == "--screen" || option == "--os") {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < inv.args.size()) {
        value = inv.args[++i];
      } else {
        std::fprintf(stderr, "handset create: %s needs a value\n", option.c_str());
        return 2;
      }
      name = option.substr(2);
      if (name == "platform") {
        std::string kind = KnownPlatform(value);
        if (kind.empty()) return UsageError("create", "there is no handset kind '" + value + "'; --platform is SmartPhone or PocketPC");
        value = kind;
      }
    } else {
      UsageError("create", "unknown argument '" + arg + "'");
      return 2;
    }
    std::string error;
    if (!ApplySetting(settings, name, value, error)) {
      std::fprintf(stderr, "handset create: %s\n", error.c_str());
      return 2;
    }
    optionsGiven = true;
  }

  Device* device = Device::Current();
  std::error_code ec;
  bool existed = std::filesystem::exists(device->SettingsFile(), ec);
  if (!Device::Create(device->Root(), settings)) {
    std::fprintf(stderr, "handset create: cannot make the device in %s\n", device->Root().c_str());
    return 1;
  }
  // An existing device keeps what it has; changing it is the settings command's job.
  if (existed && optionsGiven)
    std::fprintf(stderr, "handset create: the device exists; its settings are kept "
                         "(change them with 'handset settings NAME=VALUE')\n");
  std::printf("%s\n", device->Root().c_str());
  return 0;
}

const Command createCommand("create", "[--platform SmartPhone|PocketPC] [--screen WxH] [--os TEXT]",
                            "Makes the device folder with its settings (an existing device keeps its own).",
                            Create,
                            "--platform is the handset kind, SmartPhone (the default) or PocketPC, in any letter case.");

}  // namespace
}  // namespace handset::cli
