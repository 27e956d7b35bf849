// Host files brought into the device's store by the handset command (push, install).
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace handset::cli {

// Whether the handset's file system allows `name` as one name in a path: not empty, "." or
// "..", no control characters and none of \ / : * ? " < > |.
bool AllowedDeviceName(std::u16string_view name);

// The bytes of a regular host file; nullopt when it is no regular file or cannot be read.
// Only a regular file is opened: a FIFO would keep the command waiting for ever.
std::optional<std::vector<char>> ReadRegularHostFile(const std::filesystem::path& host);

// A program copied in must stay runnable: when the host file has an execute bit, the
// store's copy at `target` gets its owner's.
void KeepRunnable(const std::filesystem::path& host, std::u16string_view target);
// Gives the store's file at `target` its owner's execute bit.
void MakeRunnable(std::u16string_view target);

}  // namespace handset::cli
