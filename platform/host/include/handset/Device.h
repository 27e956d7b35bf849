// The device as the host sees it: its folder, its settings, making one and choosing the
// current one. Only the platform, the host tools and the tests see this header; a
// handset program asks its questions through DeviceInfo.h.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "handset/DeviceInfo.h"

#pragma GCC visibility push(default)

namespace handset {

// Settings of one device, kept in its settings file ("device.conf", key=value lines).
struct DeviceSettings {
  std::u16string platformType = u"SmartPhone";
  std::string osName = "Windows CE";  // anything else reports a platform other than 3
  uint32_t osMajor = 5, osMinor = 2, osBuild = 1236;
  ScreenSize screen{240, 320};
  bool gprsComesUp = true;      // whether a data connection can be established
  bool desktopLink = false;     // a desktop pass-through link is present
  std::string proxy;            // proxy reported by the connection manager, empty for none
  std::string dialUp;           // entry names of the open dial-up connections, separated by ","
  std::string cardFolder;       // host folder mounted as "\Storage Card", empty when none
};

class Device {
 public:
  // The device of this process: the one named by HANDSET_DEVICE when set, otherwise
  // none (host mode: paths are host paths). Programs started on a device inherit it.
  static Device* Current();
  // Makes root the current device of this process (the handset command, tests).
  // Passing an empty path returns the process to host mode.
  static void Use(const std::filesystem::path& root);

  // Creates a device folder with its store, registry, settings and the usual folders.
  // An existing device is kept as it is (settings are not overwritten).
  static bool Create(const std::filesystem::path& root, const DeviceSettings& settings = {});

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Store() const { return root_ / "store"; }
  std::filesystem::path RunFolder() const { return root_ / "run"; }
  std::filesystem::path RegistryFile() const { return root_ / "registry.sqlite"; }
  std::filesystem::path SettingsFile() const { return root_ / "device.conf"; }

  // Settings are read from the file at each call, so a change by another process shows.
  DeviceSettings Settings() const;
  // The current device's settings; the defaults in host mode.
  static DeviceSettings CurrentSettings();
  bool SaveSettings(const DeviceSettings& settings) const;

 private:
  friend struct DeviceFactory;
  explicit Device(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

// Copies the core library and the platform's programs of this build into the device's
// "\Windows" folder (done at creation; again whenever the handset command boots it).
bool InstallPlatformFiles(const std::filesystem::path& root);
// Whether `devicePath` ("\Windows\tmail.exe", in any letter case) names one of the files
// InstallPlatformFiles puts on a device, whether or not it is there now.
bool IsPlatformFile(std::u16string_view devicePath);

}  // namespace handset

#pragma GCC visibility pop
