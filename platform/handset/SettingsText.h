// Device settings as the handset command reads and writes them: name=value texts.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handset/Device.h"

namespace handset::cli {

// Applies one setting given as text ("screen", "176x220"). False with a reason in error
// when the name is unknown or the value is not valid; settings is then unchanged.
bool ApplySetting(DeviceSettings& settings, std::string_view name, std::string_view value, std::string& error);

// Every setting as (name, value) in the order the command prints them.
std::vector<std::pair<std::string, std::string>> SettingsAsText(const DeviceSettings& settings);

}  // namespace handset::cli
