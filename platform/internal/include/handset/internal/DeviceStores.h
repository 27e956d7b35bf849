// The device's database files (the registry, the message store, the contacts store) as
// boot checks them: whole and readable, or damaged and named with the damage in words.
#pragma once
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "handset/Device.h"

#pragma GCC visibility push(default)

namespace handset {

struct StoreDamage {
  std::string file;   // the file's name in the device folder ("registry.sqlite")
  std::string words;  // what is wrong with it ("the file is empty", SQLite's findings)
};

// Checks every store file of the device that exists: a file that is empty, not a regular
// file, not a database or that fails the database's integrity check is damaged. A missing
// file is none: the store begins empty when it is first used.
std::vector<StoreDamage> CheckDeviceStores(const Device& device);

// Keeps a damaged store file aside under "<file>.damaged-<YYYYMMDD-HHMMSS>" (its journal
// files go with it) and, for the registry, makes a new empty one in its place. The name it
// was given, or nullopt (why says what failed) when it could not be moved or made.
std::optional<std::string> KeepDamagedStoreAside(const Device& device, const std::string& file, std::time_t when,
                                                 std::string& why);

}  // namespace handset

#pragma GCC visibility pop
