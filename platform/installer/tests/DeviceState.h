// The whole device as the installer's tests compare it before and after a run: every path
// of the store with its mode and bytes (a large program of the handset by its size and time
// of change), and every registry value with its type and data, apart from the setup
// fixture's log of its calls.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace handset::testing {

using DeviceStateMap = std::map<std::string, std::string>;

inline void DumpRegistryKey(RegistryRoot root, const std::u16string& path, DeviceStateMap& state) {
  RegistryKey key;
  if (RegistryKey::Open(root, path, key) != 0 || EqualsNoCase(path, u"Software\\SetupFixture")) return;
  const std::string where = Utf16ToUtf8(RegistryRootName(root) + u"\\" + path);
  state["key " + where] = "";
  std::u16string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; key.EnumValue(i, name, &type, &data) == 0; ++i)
    state["value " + where + "\\" + Utf16ToUtf8(name)] = std::to_string(type) + ":" + std::string(data.begin(), data.end());
  std::vector<std::u16string> subkeys;
  for (uint32_t i = 0; key.EnumSubKey(i, name) == 0; ++i) subkeys.push_back(name);
  for (const auto& sub : subkeys) DumpRegistryKey(root, path.empty() ? sub : path + u"\\" + sub, state);
}

// The device whose store is the host folder `store` (and whose registry is in use).
inline DeviceStateMap DeviceStateOf(const std::filesystem::path& store) {
  DeviceStateMap state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(store)) {
    struct stat st {};
    ::lstat(entry.path().c_str(), &st);
    // The bytes by their digest, so that a state stays small. A file of more than 4 MiB is
    // one of the handset's own programs (no test package comes near that), which only has
    // to stay as it is: it is taken by its size, inode and time of change instead of being
    // read at every state.
    std::string& item = state["file " + entry.path().lexically_relative(store).string()];
    item = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode) && st.st_size > 4 * 1024 * 1024) {
      item += std::to_string(st.st_size) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) +
              "." + std::to_string(st.st_mtim.tv_nsec);
    } else {
      item += std::to_string(std::hash<std::string>{}(entry.is_regular_file() ? ReadWhole(entry.path()) : std::string()));
    }
  }
  for (RegistryRoot root : {RegistryRoot::kClassesRoot, RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine})
    DumpRegistryKey(root, u"", state);
  return state;
}

// What differs between two states: each entry that only one has ("gone: ", "new: ") or
// that the two hold otherwise ("changed: ").
inline std::vector<std::string> DeviceChanges(const DeviceStateMap& from, const DeviceStateMap& to) {
  std::vector<std::string> changes;
  for (const auto& [key, value] : from) {
    auto there = to.find(key);
    if (there == to.end()) changes.push_back("gone: " + key);
    else if (there->second != value) changes.push_back("changed: " + key);
  }
  for (const auto& [key, value] : to) {
    if (from.count(key) == 0) changes.push_back("new: " + key);
  }
  return changes;
}

}  // namespace handset::testing
