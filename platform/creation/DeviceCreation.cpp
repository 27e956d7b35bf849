// Making a device: its folders, its registry, the platform's files and its settings, put
// in place whole or not at all.
#include <unistd.h>

#include <random>
#include <string>
#include <system_error>

#include "handset/Device.h"
#include "handset/internal/RegistryDatabase.h"

namespace handset {

namespace {

namespace fs = std::filesystem;

// Folders every new device has, as device paths below the store.
const char* const kStandardFolders[] = {
    "Windows", "Program Files", "My Documents", "Temp", "Storage", "Storage/windows",
};

// The device's data is its owner's: folders 0700, files 0600 (a program keeps the owner's
// execute bit). A new device is made private throughout; an existing one has its folder,
// store, registry and settings made private, and its store's contents are left as they are.
void MakePrivate(const Device& device, bool throughout) {
  auto narrow = [](const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::symlink_status(p, ec);
    if (ec || !fs::exists(st) || fs::is_symlink(st)) return;
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec;
    fs::permissions(p, fs::is_directory(st) ? fs::perms::owner_all : st.permissions() & owner,
                    fs::perm_options::replace, ec);
  };
  for (const fs::path& p : {device.Root(), device.Store(), device.RunFolder(), device.SettingsFile()}) narrow(p);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) narrow(device.RegistryFile().string() + suffix);
  if (!throughout) return;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(device.Store(), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    narrow(it->path());
  }
}

// Fills a device folder: folders, registry, platform files, and the settings last, since
// a folder with settings is what the handset command takes for a device.
bool Fill(const Device& device, const DeviceSettings& settings, bool isNew) {
  std::error_code ec;
  fs::create_directories(device.Store(), ec);
  if (ec) return false;
  for (const char* folder : kStandardFolders) {
    fs::create_directories(device.Store() / folder, ec);
    if (ec) return false;
  }
  fs::create_directories(device.RunFolder(), ec);
  if (ec) return false;
  // An existing registry keeps its keys; a new one gets its schema now, so that the
  // device's first processes do not all race to create it.
  if (!RegistryDatabase::Initialize(device.RegistryFile())) return false;
  if (!InstallPlatformFiles(device.Root())) return false;
  MakePrivate(device, isNew);
  if (!fs::exists(device.SettingsFile(), ec)) {
    if (!device.SaveSettings(settings)) return false;
  }
  return true;
}

}  // namespace

bool Device::Create(const std::filesystem::path& root, const DeviceSettings& settings) {
  std::error_code ec;
  Device device(fs::absolute(root));
  if (fs::exists(device.Root(), ec)) {
    // An existing device (or a folder given for one) is completed in place; until its
    // settings are written it is no device to the handset command.
    return Fill(device, settings, false);
  }
  // A new device is made beside its place and moved there whole, so a create that fails
  // (a full disk) leaves nothing behind.
  fs::path parent = device.Root().parent_path();
  fs::create_directories(parent, ec);
  if (ec) return false;
  // Named after the process and a random number, so two creates (threads or processes)
  // never build in one folder.
  // (Appended piece by piece: GCC 12 at -O3 takes "literal + temporary string" for an
  // overlapping copy, -Wrestrict.)
  std::string name = ".";
  name += device.Root().filename().string();
  name += ".new-";
  name += std::to_string(getpid());
  name += '-';
  name += std::to_string(std::random_device{}());
  fs::path building = parent / name;
  fs::remove_all(building, ec);
  Device draft(building);
  bool ok = Fill(draft, settings, true);
  if (ok) {
    fs::rename(building, device.Root(), ec);
    // Another create that finished first made the device: it is as good as ours.
    ok = !ec || fs::exists(device.SettingsFile());
  }
  fs::remove_all(building, ec);
  return ok;
}

}  // namespace handset
