// The record of an installation, kept under HKEY_LOCAL_MACHINE\Software\Apps\<name>:
// "InstallDir", "Setup" (the setup library kept for the removal) and "Record", what the
// installation made, as JSON:
//   {"files": [...], "folders": [...], "keys": ["ROOT\\key", ...],
//    "values": ["ROOT\\key\nname", ...],
//    "restore": [{"value": "ROOT\\key\nname", "type": 4, "data": "01000000"}, ...]}
// "restore" holds the data that a value of "values" had before the package first wrote it
// (hexadecimal bytes); the removal writes that back instead of deleting the value. A
// record written before "restore" existed simply has none.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "handset/Registry.h"

namespace handset::installer {

// A registry value's type and bytes.
struct ValueData {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};

struct PriorValue {
  std::u16string value;  // "ROOT\key" + "\n" + value name
  ValueData data;
};

struct Record {
  std::vector<std::u16string> files;    // in the order made
  std::vector<std::u16string> folders;  // created, parents first
  std::vector<std::u16string> values;   // "ROOT\key" + "\n" + value name
  std::vector<std::u16string> keys;     // "ROOT\key", created
  std::vector<PriorValue> restore;      // the values of "values" that existed before
};

struct Installed {
  std::u16string name;
  std::u16string installDir;
  std::u16string setup;
  Record record;
};

// The recorded installation of `name`; nullopt when there is none.
std::optional<Installed> ReadInstalled(std::u16string_view name);
// Every recorded installation.
std::vector<Installed> ReadAllInstalled();
std::string RecordText(const Record& record);

// Whether a record's list holds `item`, ignoring letter case as the store and the registry do.
bool Lists(const std::vector<std::u16string>& list, std::u16string_view item);
// Adds `item` unless the list holds it already.
void AddOnce(std::vector<std::u16string>& list, const std::u16string& item);

// "ROOT\key" and "ROOT\key\nname" of a key and a value.
std::u16string KeyText(RegistryRoot root, std::u16string_view key);
std::u16string ValueText(RegistryRoot root, std::u16string_view key, std::u16string_view name);
// The key of a "ROOT\key" text, split; false when it is no such text.
bool SplitKeyText(std::u16string_view text, RegistryRoot& root, std::u16string& key);

// Whether the key exists and holds neither subkeys nor values.
bool KeyIsEmpty(RegistryRoot root, std::u16string_view key);

// The folder of a device path ("\\" for one at the root).
std::u16string Parent(const std::u16string& path);
// Removes a device file, read-only or not; true when it is gone or was never there.
bool RemoveFile(std::u16string_view path);

// A value's type and bytes now; nullopt when the key or the value does not exist.
std::optional<ValueData> ReadValue(RegistryRoot root, std::u16string_view key, std::u16string_view name);
// Hexadecimal text of bytes and back; nullopt for text that is no even run of hex digits.
std::string HexOf(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> BytesOfHex(std::string_view text);

}  // namespace handset::installer
