// The file store's host side: the host path behind a device path, the device path of a
// host file, and the host folder mapped as the storage card. For the platform's own
// programs, the host tools and the tests; a handset program sees device paths only.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

// Host path of a device path; nullopt (last error set) when the path is too long
// (kMaxPath or more characters) or empty. Never points outside the store or a card.
std::optional<std::filesystem::path> ResolvePath(std::u16string_view path);
// Device path of a host path inside the store (or the card); nullopt when outside.
std::optional<std::u16string> DevicePathOf(const std::filesystem::path& hostPath);

// The device's card: insertion maps "\Storage Card" to hostFolder; removal unmaps it.
bool InsertStorageCard(const std::filesystem::path& hostFolder);
bool RemoveStorageCard();

}  // namespace handset

#pragma GCC visibility pop
