// The check of the subcommands that work on an existing device.
#pragma once

namespace handset::cli {

// True when the current device has been created; otherwise tells the user how to make
// it (prefixed with the command's name) and returns false.
bool RequireDevice(const char* command);

}  // namespace handset::cli
