// Reading and writing the records of the installations.
#include "InstallRecord.h"

#include <algorithm>

#include "PackageManifest.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Json.h"
#include "handset/Text.h"

namespace handset::installer {

namespace {

// Reads installations back from the registry, one subkey of kAppsKey each, and converts their
// records to and from JSON text. ReadAllInstalled runs ReadInstalled over the subkeys, which
// passes the stored text to ParseRecord. RecordText is the counterpart and must keep the same
// member names, or data is lost on the next read. The remaining functions are path, file, registry
// and hex helpers, several of them shared with the journal, whose repeatable roll-back relies on
// how they treat missing things.
JsonValue ToJson(const std::vector<std::u16string>& list) {
  JsonValue a = JsonValue::Array();
  for (const auto& s : list) a.Push(JsonValue(s));
  return a;
}

std::vector<std::u16string> FromJson(const JsonValue& a) {
  std::vector<std::u16string> list;
  for (const JsonValue& s : a.Items()) list.push_back(s.AsText());
  return list;
}

// Text that does not parse gives an empty record, not an error. A "restore" entry with bad hex or
// no value text is dropped alone, and the rest is kept.
Record ParseRecord(std::u16string_view text) {
  Record r;
  std::optional<JsonValue> j = JsonValue::Parse(Utf16ToUtf8(text));
  if (!j) return r;
  r.files = FromJson((*j)["files"]);
  r.folders = FromJson((*j)["folders"]);
  r.values = FromJson((*j)["values"]);
  r.keys = FromJson((*j)["keys"]);
  for (const JsonValue& p : (*j)["restore"].Items()) {
    std::optional<std::vector<uint8_t>> bytes = BytesOfHex(p["data"].AsString());
    if (!bytes || !p["value"].IsString()) continue;
    r.restore.push_back({p["value"].AsText(), {static_cast<uint32_t>(p["type"].AsInt()), std::move(*bytes)}});
  }
  return r;
}

}  // namespace

std::string RecordText(const Record& r) {
  JsonValue j = JsonValue::Object();
  j["files"] = ToJson(r.files);
  j["folders"] = ToJson(r.folders);
  j["values"] = ToJson(r.values);
  j["keys"] = ToJson(r.keys);
  JsonValue restore = JsonValue::Array();
  for (const PriorValue& p : r.restore) {
    JsonValue v = JsonValue::Object();
    v["value"] = JsonValue(p.value);
    v["type"] = JsonValue(p.data.type);
    v["data"] = JsonValue(HexOf(p.data.bytes));
    restore.Push(std::move(v));
  }
  j["restore"] = std::move(restore);
  return j.Serialize();
}

std::optional<Installed> ReadInstalled(std::u16string_view name) {
  RegistryKey key;
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + u"\\" + std::u16string(name), key) != 0)
    return std::nullopt;
  Installed i;
  i.name = std::u16string(name);
  std::u16string record;
  // InstallDir decides whether a subkey counts as an installation; Setup and Record may fail to
  // read and the entry is still returned.
  if (key.GetString(u"InstallDir", i.installDir) != 0) return std::nullopt;
  key.GetString(u"Setup", i.setup);
  key.GetString(u"Record", record);
  i.record = ParseRecord(record);
  return i;
}

std::vector<Installed> ReadAllInstalled() {
  std::vector<Installed> all;
  RegistryKey apps;
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, kAppsKey, apps) != 0) return all;
  std::u16string name;
  // Ends at the first index that gives an error; a subkey that ReadInstalled rejects is skipped
  // without ending the loop.
  for (uint32_t i = 0; apps.EnumSubKey(i, name) == 0; ++i) {
    if (std::optional<Installed> one = ReadInstalled(name)) all.push_back(std::move(*one));
  }
  return all;
}

bool Lists(const std::vector<std::u16string>& list, std::u16string_view item) {
  return std::any_of(list.begin(), list.end(), [&](const std::u16string& x) { return EqualsNoCase(x, item); });
}

// Compares without case and keeps the first spelling: adding "\windows\a.dll" after
// "\Windows\A.dll" changes nothing.
void AddOnce(std::vector<std::u16string>& list, const std::u16string& item) {
  if (!Lists(list, item)) list.push_back(item);
}

std::u16string KeyText(RegistryRoot root, std::u16string_view key) {
  return RegistryRootName(root) + u"\\" + std::u16string(key);
}

// A newline divides key and name, so a backslash inside a value's name cannot be taken for another
// key level.
std::u16string ValueText(RegistryRoot root, std::u16string_view key, std::u16string_view name) {
  return KeyText(root, key) + u"\n" + std::u16string(name);
}

// Cuts at the first backslash: "ROOT\A\B" has cut = 4 and gives the key "A\B". "ROOT\" is refused,
// as 4 + 1 reaches its length of 5, so a bare root never comes back as a key.
bool SplitKeyText(std::u16string_view text, RegistryRoot& root, std::u16string& key) {
  size_t cut = text.find(u'\\');
  if (cut == std::u16string_view::npos || cut + 1 >= text.size() || !ParseRegistryRoot(text.substr(0, cut), root))
    return false;
  key = std::u16string(text.substr(cut + 1));
  return true;
}

// Empty means neither a subkey nor a value at index 0. A key that cannot be opened is reported as
// not empty, which keeps callers from deleting it.
bool KeyIsEmpty(RegistryRoot root, std::u16string_view key) {
  RegistryKey k;
  if (RegistryKey::Open(root, key, k) != 0) return false;
  std::u16string name;
  return k.EnumSubKey(0, name) != 0 && k.EnumValue(0, name, nullptr, nullptr) != 0;
}

// "\A\b.txt" gives "\A"; "\b.txt" and a name without any backslash both give the root "\".
std::u16string Parent(const std::u16string& path) {
  size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos || cut == 0 ? std::u16string(u"\\") : path.substr(0, cut);
}

// A missing file counts as success, so a roll-back can be repeated. The read-only attribute is
// cleared first because it would block DeleteFile.
bool RemoveFile(std::u16string_view path) {
  uint32_t attributes = GetFileAttributes(path);
  if (attributes == kInvalidAttributes) return true;
  if ((attributes & kAttrReadOnly) != 0) SetFileAttributes(path, kAttrNormal);
  return DeleteFile(path);
}

std::optional<ValueData> ReadValue(RegistryRoot root, std::u16string_view key, std::u16string_view name) {
  RegistryKey k;
  if (RegistryKey::Open(root, key, k) != 0) return std::nullopt;
  ValueData data;
  uint32_t size = 0;
  // The first query asks only for the size, the second fills the buffer; the final resize follows
  // the size the second one reported.
  if (k.QueryValue(name, &data.type, nullptr, &size) != 0) return std::nullopt;
  data.bytes.resize(size);
  if (size != 0 && k.QueryValue(name, &data.type, data.bytes.data(), &size) != 0) return std::nullopt;
  data.bytes.resize(size);
  return data;
}

std::string HexOf(const std::vector<uint8_t>& bytes) { return bytes.empty() ? std::string() : HexText(bytes.data(), bytes.size()); }

// Turns digit pairs into bytes: "0aFF" gives 0 * 16 + 10 = 10 and 15 * 16 + 15 = 255. An odd
// length or one bad digit rejects the whole text, while empty text gives an empty list, not
// nullopt.
std::optional<std::vector<uint8_t>> BytesOfHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

}  // namespace handset::installer
