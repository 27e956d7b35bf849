// Refuses to work on a folder that is not a device, instead of making half a device.
#include "RequireDevice.h"

#include <cstdio>
#include <filesystem>

#include "handset/Device.h"

namespace handset::cli {

bool RequireDevice(const char* command) {
  Device* device = Device::Current();
  std::error_code ec;
  if (device != nullptr && std::filesystem::exists(device->SettingsFile(), ec)) return true;
  std::fprintf(stderr, "handset %s: no device in %s (make one with 'handset create')\n", command,
               device != nullptr ? device->Root().c_str() : "this process");
  return false;
}

}  // namespace handset::cli
