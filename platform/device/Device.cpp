// The current device of the process and the device's settings file.
#include "handset/Device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <system_error>
#include <vector>

#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/Text.h"
#include "handset/internal/DebugFolder.h"
#include "handset/internal/HostCalls.h"

namespace handset {

namespace {

namespace fs = std::filesystem;

std::mutex currentLock;
std::unique_ptr<Device> current;
// Devices the process turned away from. Current() hands out plain pointers that another
// thread may still hold, so a device object is never freed while the process runs.
std::vector<std::unique_ptr<Device>> retired;
bool currentChosen = false;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Debug output of a process on a device goes to the device's run folder.
std::filesystem::path CurrentRunFolder() {
  Device* device = Device::Current();
  return device != nullptr ? device->RunFolder() : std::filesystem::path();
}
const bool debugFolderSet = (SetDebugFolderQuery(&CurrentRunFolder), true);

}  // namespace

// Access to the constructor for the factory functions below.
struct DeviceFactory {
  static std::unique_ptr<Device> Make(std::filesystem::path root) {
    return std::unique_ptr<Device>(new Device(std::move(root)));
  }
};

Device* Device::Current() {
  std::lock_guard lock(currentLock);
  if (!currentChosen) {
    currentChosen = true;
    const char* env = std::getenv("HANDSET_DEVICE");
    if (env != nullptr && *env != '\0') current = DeviceFactory::Make(std::filesystem::absolute(env));
  }
  return current.get();
}

void Device::Use(const std::filesystem::path& root) {
  std::lock_guard lock(currentLock);
  currentChosen = true;
  if (current) retired.push_back(std::move(current));
  current = root.empty() ? nullptr : DeviceFactory::Make(std::filesystem::absolute(root));
}

DeviceSettings Device::Settings() const {
  DeviceSettings s;
  std::ifstream in(SettingsFile());
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    try {
      if (key == "platform") {
        s.platformType = Utf8ToUtf16(value);
      } else if (key == "os") {
        s.osName = value;
      } else if (key == "os_version") {
        unsigned a = 0, b = 0, c = 0;
        if (std::sscanf(value.c_str(), "%u.%u.%u", &a, &b, &c) >= 2) {
          s.osMajor = a;
          s.osMinor = b;
          s.osBuild = c;
        }
      } else if (key == "screen") {
        int w = 0, h = 0;
        if (std::sscanf(value.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) s.screen = {w, h};
      } else if (key == "gprs") {
        s.gprsComesUp = value == "up";
      } else if (key == "desktop_link") {
        s.desktopLink = value == "yes";
      } else if (key == "proxy") {
        s.proxy = value;
      } else if (key == "dialup") {
        s.dialUp = value;
      } else if (key == "card") {
        s.cardFolder = value;
      }
    } catch (...) {
      // A damaged line keeps the default of its setting.
    }
  }
  return s;
}

bool Device::SaveSettings(const DeviceSettings& s) const {
  // One setting per line: a text with a line break in it would add settings of its own.
  auto oneLine = [](std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; };
  if (!oneLine(Utf16ToUtf8(s.platformType)) || !oneLine(s.osName) || !oneLine(s.proxy) || !oneLine(s.dialUp) ||
      !oneLine(s.cardFolder) || s.screen.width <= 0 || s.screen.height <= 0) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::ostringstream out;
  out << "# Settings of this emulated handset.\n"
      << "platform=" << Utf16ToUtf8(s.platformType) << "\n"
      << "os=" << s.osName << "\n"
      << "os_version=" << s.osMajor << "." << s.osMinor << "." << s.osBuild << "\n"
      << "screen=" << s.screen.width << "x" << s.screen.height << "\n"
      << "gprs=" << (s.gprsComesUp ? "up" : "down") << "\n"
      << "desktop_link=" << (s.desktopLink ? "yes" : "no") << "\n"
      << "proxy=" << s.proxy << "\n"
      << "dialup=" << s.dialUp << "\n"
      << "card=" << s.cardFolder << "\n";
  // Written beside and renamed over, so a reading process never sees half a file.
  // The temporary name is the process's own, so two processes saving at once do not
  // write into one temporary file.
  std::filesystem::path tmp = SettingsFile();
  tmp += ".tmp." + std::to_string(getpid());
  const std::string text = out.str();
  int fd = host::Open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);
  bool ok = !faults::ShouldFail(faults::HostCall::kFileWrite) && host::WriteAll(fd, text.data(), text.size());
  ok = host::Close(fd) == 0 && ok;
  ok = ok && host::Rename(tmp.c_str(), SettingsFile().c_str()) == 0;
  if (!ok) host::Unlink(tmp.c_str());
  return ok;
}

DeviceSettings Device::CurrentSettings() {
  Device* d = Current();
  return d != nullptr ? d->Settings() : DeviceSettings{};
}

std::u16string PlatformTypeText() { return Device::CurrentSettings().platformType; }

bool QueryPlatformType(char16_t* buf, size_t cap) {
  std::u16string text = PlatformTypeText();
  if (buf == nullptr || text.size() + 1 > cap) {
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  StrCopy(buf, cap, text);
  return true;
}

OsVersion GetOsVersion() {
  DeviceSettings s = Device::CurrentSettings();
  uint32_t id = s.osName == "Windows CE" ? kPlatformWinCE : kPlatformOther;
  return OsVersion{id, s.osMajor, s.osMinor, s.osBuild};
}

ScreenSize GetScreenSize() { return Device::CurrentSettings().screen; }

}  // namespace handset
