// Puts the handset's own files (the core library and the platform's programs) into a
// device's "\Windows" folder, from the folder the running core library was loaded from.
#include <dlfcn.h>

#include <system_error>

#include "handset/Device.h"
#include "handset/FaultInjection.h"
#include "handset/Text.h"

namespace handset {

namespace {

// The platform's files that live in "\Windows" on every device, when the build made them.
const char* const kPlatformFiles[] = {
    "coredll.dll", "cryptlib.dll", "netlib.dll", "arclib.dll", "shell32.exe", "iexplore.exe", "services.exe", "radio.exe",
    "tmail.exe", "CEMAPI.dll",
};

std::filesystem::path CoreLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CoreLibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::absolute(info.dli_fname).parent_path();
}

}  // namespace

bool IsPlatformFile(std::u16string_view devicePath) {
  constexpr std::u16string_view kFolder = u"\\Windows\\";
  if (devicePath.size() <= kFolder.size() || !EqualsNoCase(devicePath.substr(0, kFolder.size()), kFolder)) return false;
  std::u16string_view name = devicePath.substr(kFolder.size());
  for (const char* file : kPlatformFiles) {
    if (EqualsNoCase(name, Utf8ToUtf16(file))) return true;
  }
  return false;
}

bool InstallPlatformFiles(const std::filesystem::path& root) {
  std::filesystem::path from = CoreLibraryFolder();
  if (from.empty()) return false;
  std::filesystem::path windows = std::filesystem::absolute(root) / "store" / "Windows";
  std::error_code ec;
  std::filesystem::create_directories(windows, ec);
  if (ec) return false;
  for (const char* name : kPlatformFiles) {
    std::filesystem::path src = from / name;
    if (!std::filesystem::exists(src, ec)) continue;
    // Copied beside and renamed over, so a running program keeps the file it mapped.
    std::filesystem::path tmp = windows / (std::string(".") + name + ".new");
    std::filesystem::copy_file(src, tmp, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || faults::ShouldFail(faults::HostCall::kFileWrite)) {
      std::filesystem::remove(tmp, ec);
      return false;
    }
    // The device's files are its owner's alone.
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    std::filesystem::rename(tmp, windows / name, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace handset
