// The handset's installer: package manifest, setup hooks, copying, registry, shortcuts and
// the record of what was installed.
#include "Installer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "HostFiles.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Json.h"
#include "handset/Library.h"
#include "handset/Registry.h"
#include "handset/Setup.h"
#include "handset/Text.h"

namespace fs = std::filesystem;

namespace handset::installer {

namespace {

using cli::AllowedDeviceName;
using cli::KeepRunnable;
using cli::ReadRegularHostFile;

// Installs a package folder from its manifest and later removes it with the help of the record
// written at installation. Install checks the whole manifest first, stages the setup library and
// asks its init hook, and only then makes folders, files, registry values and shortcuts, noting in
// a Record what a removal has to take away. The exit hook may still undo that; otherwise the
// record is stored as text under kAppsKey. Uninstall reads it back and calls its own pair of hooks
// around RemoveRecorded. Failures on single items are counted and do not stop either run.
constexpr std::u16string_view kAppsKey = u"Software\\Apps\\";
constexpr std::u16string_view kAppMgrFolder = u"\\Windows\\AppMgr";

std::string T(std::u16string_view text) { return TerminalText(text); }

// A registry entry of the manifest.
struct RegEntry {
  RegistryRoot root = RegistryRoot::kCurrentUser;
  std::u16string key;    // below the root
  std::u16string value;  // the value's name
  bool isDword = false;
  uint32_t dword = 0;
  std::u16string text;
  // With keep set, a value that is already there is not overwritten, and neither the value nor the
  // keys made for it are recorded, so they outlast a removal.
  bool keep = false;
};

struct FileEntry {
  fs::path source;         // host file in the package
  std::u16string target;   // device path
};

struct Shortcut {
  std::u16string path;     // the .lnk file
  std::u16string target;
};

// Filled by ReadManifest alone. Its device paths and registry texts already have %InstallDir%
// replaced, so Install uses them as they stand.
struct Manifest {
  std::u16string name;
  std::u16string installDir;
  std::u16string setup;  // file name in the package, may be empty
  std::vector<FileEntry> files;
  std::vector<RegEntry> registry;
  std::vector<Shortcut> shortcuts;
};

// What an installation made, kept for its removal.
struct Record {
  std::vector<std::u16string> files;    // in the order made
  std::vector<std::u16string> folders;  // created, parents first
  std::vector<std::u16string> values;   // "ROOT\key" + "\n" + value name
  // The order of folders and keys matters: RemoveRecorded walks both lists backwards, because a
  // child has to go before its parent can be found empty.
  std::vector<std::u16string> keys;     // "ROOT\key", created
};

// Replaces each token in the text. The search resumes behind the inserted folder, so a folder name
// that itself holds the token cannot cause an endless loop: with \App, "%InstallDir%\a.txt"
// becomes "\App\a.txt" and the search goes on at index 4.
std::u16string Expand(std::u16string text, std::u16string_view installDir) {
  static constexpr std::u16string_view token = u"%InstallDir%";
  for (size_t at = text.find(token); at != std::u16string::npos; at = text.find(token, at + installDir.size()))
    text.replace(at, token.size(), installDir);
  return text;
}

// Removes trailing separators so that callers can append "\" and a name without doubling it. A
// lone "\" stays, since the loop stops at one character.
std::u16string StripSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'\\') path.pop_back();
  return path;
}

// A key written as "ROOT\path": its root and the path below it, which is not empty.
bool SplitKeyText(std::u16string_view text, RegistryRoot& root, std::u16string& path) {
  size_t cut = text.find(u'\\');
  // Both sides of the first separator are needed: "ROOT\" has cut 4 and size 5, so cut + 1 reaches
  // the end and the text is refused. This keeps an entry from naming a whole root as its key.
  if (cut == std::u16string_view::npos || cut + 1 >= text.size() || !ParseRegistryRoot(text.substr(0, cut), root))
    return false;
  path = std::u16string(text.substr(cut + 1));
  return true;
}

// Accepts a path that starts with a separator and has something behind it, so the root "\" alone
// is refused. A component that begins with two dots is refused too, which keeps entries from
// climbing out of the folder they name.
bool AbsoluteDevicePath(std::u16string_view path) {
  return path.size() > 1 && path.front() == u'\\' && path.find(u"\\..") == std::u16string_view::npos;
}

// Reads and checks the manifest; an error text when it cannot be used.
std::optional<Manifest> ReadManifest(const fs::path& dir, std::string& error) {
  std::optional<std::vector<char>> bytes = ReadRegularHostFile(dir / "package.json");
  if (!bytes) {
    error = "no package.json in " + dir.string();
    return std::nullopt;
  }
  std::string text(bytes->begin(), bytes->end());
  std::optional<JsonValue> json = JsonValue::Parse(text);
  if (!json || !json->IsObject()) {
    error = "package.json is not a JSON object";
    return std::nullopt;
  }
  const JsonValue& j = *json;
  Manifest m;
  m.name = j["name"].AsText();
  m.installDir = StripSlash(j["installDir"].AsText());
  m.setup = j["setup"].AsText();
  if (!AllowedDeviceName(m.name)) {
    error = "the package's \"name\" is missing or holds a separator";
    return std::nullopt;
  }
  if (!AbsoluteDevicePath(m.installDir)) {
    error = "the package's \"installDir\" is no device path";
    return std::nullopt;
  }
  if (!m.setup.empty() && !AllowedDeviceName(m.setup)) {
    error = "the package's \"setup\" must be a file name of the package";
    return std::nullopt;
  }
  for (const JsonValue& f : j["files"].Items()) {
    // The source is a file of the package, in a subfolder of it when "/" separates.
    std::u16string source = f["source"].AsText();
    std::u16string folder = StripSlash(Expand(f["folder"].AsText(), m.installDir));
    bool safe = !source.empty();
    // Checks the source piece by piece. For "bin/app.exe" the pieces are 0 to 3 and 4 to 11, then
    // from becomes 12 and the loop ends. The <= lets a trailing "/" produce an empty last piece,
    // which is checked like the others.
    for (size_t from = 0; safe && from <= source.size();) {
      size_t to = std::min(source.find(u'/', from), source.size());
      safe = AllowedDeviceName(std::u16string_view(source).substr(from, to - from));
      from = to + 1;
    }
    if (!safe || !AbsoluteDevicePath(folder)) {
      error = "file entry " + f.Serialize() + " needs a file of the package \"source\" and a device path \"folder\"";
      return std::nullopt;
    }
    // Subfolders of the package are not repeated on the device: "bin/app.exe" lands as "app.exe"
    // directly in the folder. Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the
    // whole source is the name.
    m.files.push_back({dir / Utf16ToUtf8(source), folder + u"\\" + source.substr(source.rfind(u'/') + 1)});
  }
  for (const JsonValue& r : j["registry"].Items()) {
    RegEntry e;
    // "value" only has to be present, so an empty name passes. At least one of a numeric "dword"
    // and a string "sz" is required.
    if (!SplitKeyText(r["key"].AsText(), e.root, e.key) || !r.Has("value") ||
        (r["dword"].type() != JsonValue::Type::kNumber && !r["sz"].IsString())) {
      error = "registry entry " + r.Serialize() + " needs \"key\" (ROOT\\path), \"value\" and \"dword\" or \"sz\"";
      return std::nullopt;
    }
    e.value = r["value"].AsText();
    // When an entry has both a numeric "dword" and an "sz", the number wins, and Install writes no
    // text for it.
    e.isDword = r["dword"].type() == JsonValue::Type::kNumber;
    e.dword = static_cast<uint32_t>(r["dword"].AsInt());
    e.text = Expand(r["sz"].AsText(), m.installDir);
    e.keep = r["keep"].AsBool();
    m.registry.push_back(e);
  }
  for (const JsonValue& s : j["shortcuts"].Items()) {
    std::u16string name = s["name"].AsText();
    std::u16string folder = StripSlash(Expand(s["folder"].AsText(), m.installDir));
    std::u16string target = Expand(s["target"].AsText(), m.installDir);
    if (!AllowedDeviceName(name) || !AbsoluteDevicePath(folder) || !AbsoluteDevicePath(target)) {
      error = "shortcut " + s.Serialize() + " needs \"name\", a device path \"folder\" and a device path \"target\"";
      return std::nullopt;
    }
    m.shortcuts.push_back({folder + u"\\" + name + u".lnk", target});
  }
  return m;
}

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

// The record is kept as one JSON text in a single registry value. The four member names here must
// stay the same as in ParseRecord, also for packages installed earlier, or their items would no
// longer be found at removal.
std::string RecordText(const Record& r) {
  JsonValue j = JsonValue::Object();
  j["files"] = ToJson(r.files);
  j["folders"] = ToJson(r.folders);
  j["values"] = ToJson(r.values);
  j["keys"] = ToJson(r.keys);
  return j.Serialize();
}

// Text that does not parse gives an empty record instead of an error, so Uninstall still goes on
// to the setup library and the registry entry.
Record ParseRecord(std::u16string_view text) {
  Record r;
  std::optional<JsonValue> j = JsonValue::Parse(Utf16ToUtf8(text));
  if (!j) return r;
  r.files = FromJson((*j)["files"]);
  r.folders = FromJson((*j)["folders"]);
  r.values = FromJson((*j)["values"]);
  r.keys = FromJson((*j)["keys"]);
  return r;
}

// Keeps the first position of an item that comes up again, for example a folder shared by several
// files, so the parents-first order is not disturbed and no item is removed twice.
void AddOnce(std::vector<std::u16string>& list, const std::u16string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// The recorded installation of `name`; nullopt when there is none.
struct Installed {
  std::u16string installDir;
  std::u16string setup;
  Record record;
};
std::optional<Installed> ReadInstalled(std::u16string_view name) {
  RegistryKey key;
  if (RegistryKey::Open(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + std::u16string(name), key) != 0)
    return std::nullopt;
  Installed i;
  std::u16string record;
  // InstallDir decides whether an installation counts as recorded. The results for Setup and
  // Record are not checked; without them the package is still found, with no library or with empty
  // lists.
  if (key.GetString(u"InstallDir", i.installDir) != 0) return std::nullopt;
  key.GetString(u"Setup", i.setup);
  key.GetString(u"Record", record);
  i.record = ParseRecord(record);
  return i;
}

// Makes every missing folder of `folder`; new ones are added to the record.
bool MakeFolders(const std::u16string& folder, Record& record) {
  // Starts at 1 to pass over the leading separator and stops at each later one and at the end. For
  // "\App\bin" it handles "\App" at 4 and the whole path at 8, so a parent exists before its child
  // is made.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != u'\\') continue;
    std::u16string part = folder.substr(0, i);
    uint32_t attributes = GetFileAttributes(part);
    if (attributes != kInvalidAttributes) {
      // A file that stands where a folder is needed ends the walk. Folders made before that point
      // remain and are already in the record.
      if ((attributes & kAttrDirectory) == 0) return false;
      continue;
    }
    if (!CreateDirectory(part)) return false;
    AddOnce(record.folders, part);
  }
  return true;
}

// The folder part of a device path: "\App\a.txt" gives "\App". A path directly below the root,
// such as "\a.txt", gives "\" and not an empty string.
std::u16string Parent(const std::u16string& path) {
  size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos || cut == 0 ? std::u16string(u"\\") : path.substr(0, cut);
}

// Copies a host file of the package to a device path; an error text on failure.
bool CopyIn(const fs::path& from, const std::u16string& to, std::string& error) {
  std::optional<std::vector<char>> data = ReadRegularHostFile(from);
  if (!data) {
    error = "cannot read " + from.string();
    return false;
  }
  // A read-only file of an earlier installation is replaced as well.
  uint32_t attributes = GetFileAttributes(to);
  if (attributes != kInvalidAttributes && (attributes & kAttrReadOnly) != 0) SetFileAttributes(to, kAttrNormal);
  if (!WriteFileAtomic(to, data->data(), data->size())) {
    error = ErrorText(GetLastError());
    return false;
  }
  KeepRunnable(from, to);
  return true;
}

// The setup library's hooks, bound by name; a hook the library lacks is passed over.
struct SetupLibrary {
  // Hook pointers lead into this library and are valid only while it is loaded, so it must be
  // reset after the last hook call and before its file is deleted.
  std::unique_ptr<Library> library;
  template <typename F>
  F Hook(const char* name) const { return library ? library->Export<F>(name) : nullptr; }
};

// A file that is already gone counts as removed, so an item deleted by hand does not turn a
// removal into a failure. The read-only attribute is cleared first because it would block the
// deletion.
bool RemoveFile(const std::u16string& path) {
  uint32_t attributes = GetFileAttributes(path);
  if (attributes == kInvalidAttributes) return true;
  if ((attributes & kAttrReadOnly) != 0) SetFileAttributes(path, kAttrNormal);
  return DeleteFile(path);
}

// Removes what the record lists; returns the number of items that could not be removed
// and prints each step.
int RemoveRecorded(const Record& r, FILE* out, FILE* err) {
  int failed = 0;
  // Only files that stay behind add to the result. Values, keys and folders that cannot be removed
  // are passed over, since other programs may have changed or still use them.
  for (const auto& file : r.files) {
    if (RemoveFile(file)) {
      std::fprintf(out, "removed: %s\n", T(file).c_str());
    } else {
      std::fprintf(err, "handset uninstall: cannot remove %s (%s)\n", T(file).c_str(), ErrorText(GetLastError()).c_str());
      ++failed;
    }
  }
  for (const auto& entry : r.values) {
    size_t cut = entry.find(u'\n');
    RegistryRoot root;
    std::u16string sub;
    // An entry without the line break or with an unknown root is skipped, so one unusable line
    // does not stop the rest.
    if (cut == std::u16string::npos || !SplitKeyText(std::u16string_view(entry).substr(0, cut), root, sub)) continue;
    RegistryKey key;
    if (RegistryKey::Open(root, sub, key) != 0) continue;
    uint32_t result = key.DeleteValue(entry.substr(cut + 1));
    if (result == 0) std::fprintf(out, "removed: %s\\%s\n", T(entry.substr(0, cut)).c_str(), T(entry.substr(cut + 1)).c_str());
  }
  // Keys the installation created go when nothing is left in them; the deepest first.
  for (auto it = r.keys.rbegin(); it != r.keys.rend(); ++it) {
    RegistryRoot root;
    std::u16string sub;
    if (!SplitKeyText(*it, root, sub)) continue;
    RegistryKey key;
    if (RegistryKey::Open(root, sub, key) != 0) continue;
    std::u16string name;
    // A nonzero answer for index 0 means there is no first subkey or no first value. Both must be
    // missing, so a key into which something else was written stays.
    bool empty = key.EnumSubKey(0, name) != 0 && key.EnumValue(0, name, nullptr, nullptr) != 0;
    key.Close();
    if (empty && DeleteRegistryKey(root, sub) == 0) std::fprintf(out, "removed: %s\n", T(*it).c_str());
  }
  // Folders the installation made go when they are empty; the deepest first.
  for (auto it = r.folders.rbegin(); it != r.folders.rend(); ++it) {
    // The loop relies on RemoveDirectory failing for a folder that still holds something, for
    // example data written by the program after its installation. Such a folder stays and is not
    // reported.
    if (RemoveDirectory(*it)) std::fprintf(out, "removed: %s\n", T(*it).c_str());
  }
  return failed;
}

}  // namespace

int Install(const fs::path& packageDir, FILE* out, FILE* err) {
  std::string error;
  std::optional<Manifest> manifest = ReadManifest(packageDir, error);
  if (!manifest) {
    std::fprintf(err, "handset install: %s\n", error.c_str());
    return kRefused;
  }
  const Manifest& m = *manifest;
  // Read before anything is written, as the app entry is replaced at the end. It is passed to the
  // init hook and its record is merged further down.
  std::optional<Installed> earlier = ReadInstalled(m.name);
  std::fprintf(out, "install: %s into %s%s\n", T(m.name).c_str(), T(m.installDir).c_str(),
               earlier ? " (over an earlier installation)" : "");

  // The setup library is kept on the device for the removal; while this installation may
  // still be cancelled it lies in a folder of its own.
  Record staged;
  SetupLibrary setup;
  const std::u16string keptFolder = std::u16string(kAppMgrFolder) + u"\\" + m.name;
  const std::u16string stagingFolder = keptFolder + u".new";
  std::u16string setupPath;
  // A refusal or a cancel throws nothing away: the staged library goes, everything else is
  // untouched.
  auto dropStaged = [&]() {
    // The lambda captures by reference, so it sees the library, path and folders filled in after
    // this point. The library is released before its file is removed.
    setup.library.reset();
    if (!setupPath.empty()) RemoveFile(setupPath);
    // Only folders made in this run are listed, so an AppMgr folder that existed before stays.
    // Going backwards takes the staging folder before its parent.
    for (auto it = staged.folders.rbegin(); it != staged.folders.rend(); ++it) RemoveDirectory(*it);
  };
  if (!m.setup.empty()) {
    // Set before the copy is tried, so dropStaged also clears a copy that was placed but could not
    // be loaded.
    setupPath = stagingFolder + u"\\" + m.setup;
    if (!MakeFolders(stagingFolder, staged) || !CopyIn(packageDir / Utf16ToUtf8(m.setup), setupPath, error)) {
      std::fprintf(err, "handset install: cannot place the setup library %s: %s\n", T(m.setup).c_str(), error.c_str());
      dropStaged();
      return kRefused;
    }
    setup.library = Library::Load(setupPath);
    if (!setup.library) {
      std::fprintf(err, "handset install: cannot load the setup library %s\n", T(m.setup).c_str());
      dropStaged();
      return kRefused;
    }
    std::fprintf(out, "setup library: %s\n", T(m.setup).c_str());
  }

  if (auto init = setup.Hook<setup::InstallInitFunction>("Install_Init")) {
    // The third argument tells the library whether a recorded installation of the same name
    // exists. Up to here only the staging folder was touched, so a cancel has nothing else to take
    // back.
    int32_t answer = init(nullptr, 1, earlier ? 1 : 0, m.installDir.c_str());
    std::fprintf(out, "Install_Init: %s\n", answer == setup::kInstallContinue ? "continue" : "cancel");
    if (answer != setup::kInstallContinue) {
      dropStaged();
      std::fprintf(err, "handset install: the setup library cancelled the installation; nothing was installed\n");
      return kCancelled;
    }
  }

  Record record;
  // From here on a failure is counted and the run goes on with the next item. The counts go to the
  // exit hook, which can weigh them and ask for an undo.
  uint16_t failedDirs = 0, failedFiles = 0, failedKeys = 0, failedValues = 0, failedShortcuts = 0;
  if (!MakeFolders(m.installDir, record)) {
    ++failedDirs;
    std::fprintf(err, "handset install: cannot make the folder %s (%s)\n", T(m.installDir).c_str(), ErrorText(GetLastError()).c_str());
  }
  for (const FileEntry& f : m.files) {
    if (!MakeFolders(Parent(f.target), record)) {
      // Such a file counts twice, as a folder and as a file, so a single one adds 2 to the total
      // printed at the end.
      ++failedDirs;
      ++failedFiles;
      std::fprintf(err, "handset install: cannot make the folder of %s (%s)\n", T(f.target).c_str(), ErrorText(GetLastError()).c_str());
      continue;
    }
    if (!CopyIn(f.source, f.target, error)) {
      ++failedFiles;
      std::fprintf(err, "handset install: cannot copy %s to %s: %s\n", f.source.filename().string().c_str(), T(f.target).c_str(), error.c_str());
      continue;
    }
    AddOnce(record.files, f.target);
    std::fprintf(out, "file: %s\n", T(f.target).c_str());
  }
  for (const RegEntry& e : m.registry) {
    RegistryKey key;
    uint32_t disposition = 0;
    std::u16string keyText = RegistryRootName(e.root) + u"\\" + e.key;
    // Every key of the path that is made now is recorded, parents first.
    for (size_t at = e.key.find(u'\\'); !e.keep && at != std::u16string::npos; at = e.key.find(u'\\', at + 1)) {
      // Must run before Create, which makes the whole path at once. For "Software\App\Run" it
      // tries "Software" and "Software\App", and the ones that do not open yet are noted as made
      // by this installation.
      RegistryKey parent;
      if (RegistryKey::Open(e.root, e.key.substr(0, at), parent) == 0) continue;
      AddOnce(record.keys, RegistryRootName(e.root) + u"\\" + e.key.substr(0, at));
    }
    if (RegistryKey::Create(e.root, e.key, key, &disposition) != 0) {
      ++failedKeys;
      std::fprintf(err, "handset install: cannot create the key %s\n", T(keyText).c_str());
      continue;
    }
    // The last key of the path is judged by the disposition instead, so a key that was there
    // before is not recorded and a removal leaves it alone.
    if (disposition == kRegCreatedNewKey && !e.keep) AddOnce(record.keys, keyText);
    // Any answer but "not found" leaves the value as it is, so a value that exists but cannot be
    // read is not overwritten either.
    if (e.keep && key.QueryValue(e.value, nullptr, nullptr, nullptr) != kErrorFileNotFound) {
      std::fprintf(out, "registry: %s\\%s kept\n", T(keyText).c_str(), T(e.value).c_str());
      continue;
    }
    uint32_t result = e.isDword ? key.SetDword(e.value, e.dword) : key.SetString(e.value, e.text);
    if (result != 0) {
      ++failedValues;
      std::fprintf(err, "handset install: cannot write %s\\%s (%s)\n", T(keyText).c_str(), T(e.value).c_str(), ErrorText(result).c_str());
      continue;
    }
    // The line break separates key and value name because the key itself contains separators.
    // RemoveRecorded cuts at the first one.
    if (!e.keep) AddOnce(record.values, keyText + u"\n" + e.value);
    std::fprintf(out, "registry: %s\\%s\n", T(keyText).c_str(), T(e.value).c_str());
  }
  for (const Shortcut& s : m.shortcuts) {
    // The shortcut file: the target's length, "#", and the target in quotes.
    std::string text = std::to_string(s.target.size() + 2) + "#\"" + Utf16ToUtf8(s.target) + "\"";
    // The length includes the two quotes: the target \App\a.exe has 10 units, so the file reads
    // 12#"\App\a.exe". The shortcut joins the files in the record and is removed like one of them.
    if (!MakeFolders(Parent(s.path), record) || !WriteFileAtomic(s.path, text.data(), text.size())) {
      ++failedShortcuts;
      std::fprintf(err, "handset install: cannot make the shortcut %s (%s)\n", T(s.path).c_str(), ErrorText(GetLastError()).c_str());
      continue;
    }
    AddOnce(record.files, s.path);
    std::fprintf(out, "shortcut: %s\n", T(s.path).c_str());
  }

  // An installation over an earlier one keeps the earlier one's items in the record, so a
  // removal leaves nothing of either behind.
  if (earlier) {
    // The new items are already in the lists, so AddOnce appends only what the earlier
    // installation alone had. That can put a parent behind its child; sorting folders by length
    // repairs it, as a parent's path is shorter than its child's.
    for (const auto& x : earlier->record.files) AddOnce(record.files, x);
    for (const auto& x : earlier->record.folders) AddOnce(record.folders, x);
    for (const auto& x : earlier->record.values) AddOnce(record.values, x);
    for (const auto& x : earlier->record.keys) AddOnce(record.keys, x);
    // Parents before children, whichever installation made them.
    std::stable_sort(record.folders.begin(), record.folders.end(),
                     [](const std::u16string& a, const std::u16string& b) { return a.size() < b.size(); });
  }

  if (auto exitHook = setup.Hook<setup::InstallExitFunction>("Install_Exit")) {
    int32_t answer = exitHook(nullptr, m.installDir.c_str(), failedDirs, failedFiles, failedKeys, failedValues, failedShortcuts);
    std::fprintf(out, "Install_Exit: failed folders %u, files %u, registry keys %u, registry values %u, shortcuts %u: %s\n",
                 failedDirs, failedFiles, failedKeys, failedValues, failedShortcuts,
                 answer == setup::kInstallExitDone ? "done" : "undo");
    if (answer != setup::kInstallExitDone) {
      // The record already holds the earlier installation's items, so an undo takes those away as
      // well, and the earlier app entry is deleted with them. Nothing has been written to that
      // entry in this run yet.
      RemoveRecorded(record, out, err);
      if (earlier) DeleteRegistryKey(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + m.name);
      dropStaged();
      std::fprintf(err, "handset install: the setup library undid the installation\n");
      return kCancelled;
    }
  }

  // The setup library moves to its kept place; an earlier one is replaced.
  std::u16string keptSetup;
  if (!setupPath.empty()) {
    // These folders are not put into the installation's record; Uninstall removes them itself
    // after it has released the library.
    Record keptFolders;
    keptSetup = keptFolder + u"\\" + m.setup;
    if (MakeFolders(keptFolder, keptFolders) && CopyFile(setupPath, keptSetup, false)) {
      setup.library.reset();
      RemoveFile(setupPath);
      RemoveDirectory(stagingFolder);
    } else {
      // Uninstall loads whatever path is stored as Setup and removes that file's parent folder, so
      // the staged place works there just like the kept one.
      keptSetup = setupPath;  // the staged copy serves the removal
    }
  }
  RegistryKey app;
  uint32_t result = RegistryKey::Create(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + m.name, app);
  // Each write runs only if the one before it gave 0, so result holds the first error for the
  // message below.
  if (result == 0) result = app.SetString(u"InstallDir", m.installDir);
  if (result == 0) result = app.SetString(u"Setup", keptSetup);
  if (result == 0) result = app.SetString(u"Record", Utf8ToUtf16(RecordText(record)));
  if (result != 0) {
    std::fprintf(err, "handset install: cannot record the installation (%s)\n", ErrorText(result).c_str());
    return kFailed;
  }
  int failures = failedDirs + failedFiles + failedKeys + failedValues + failedShortcuts;
  if (failures != 0) std::fprintf(out, "failed: %d item(s), each reported above\n", failures);
  std::fprintf(out, "installed: %s\n", T(m.name).c_str());
  return failures == 0 ? kDone : kFailed;
}

int Uninstall(const std::string& nameText, FILE* out, FILE* err) {
  std::u16string name = Utf8ToUtf16(nameText);
  // The name becomes part of a registry path, so it is checked before the lookup. A name that is
  // not allowed gets the same answer as a package that is not installed.
  std::optional<Installed> installed = AllowedDeviceName(name) ? ReadInstalled(name) : std::nullopt;
  if (!installed) {
    std::fprintf(err, "handset uninstall: %s is not installed\n", nameText.c_str());
    return kRefused;
  }
  std::fprintf(out, "uninstall: %s from %s\n", T(name).c_str(), T(installed->installDir).c_str());
  SetupLibrary setup;
  if (!installed->setup.empty()) {
    setup.library = Library::Load(installed->setup);
    if (!setup.library)
      std::fprintf(err, "handset uninstall: the setup library %s cannot be loaded; removing without it\n",
                   T(installed->setup).c_str());
  }
  if (auto init = setup.Hook<setup::UninstallInitFunction>("Uninstall_Init")) {
    int32_t answer = init(nullptr, installed->installDir.c_str());
    std::fprintf(out, "Uninstall_Init: %s\n", answer == setup::kUninstallContinue ? "continue" : "cancel");
    // This is the last point at which nothing has been changed. The exit hook further down runs
    // after the removal and its answer is not used.
    if (answer != setup::kUninstallContinue) {
      std::fprintf(err, "handset uninstall: the setup library cancelled the removal; nothing was removed\n");
      return kCancelled;
    }
  }
  int failed = RemoveRecorded(installed->record, out, err);
  if (auto exitHook = setup.Hook<setup::UninstallExitFunction>("Uninstall_Exit")) {
    exitHook(nullptr);
    std::fprintf(out, "Uninstall_Exit: done\n");
  }
  // Released only now because Uninstall_Exit lives in it, and before the library's own file is
  // deleted.
  setup.library.reset();
  if (!installed->setup.empty()) {
    RemoveFile(installed->setup);
    // Works on the stored path, so it clears the folder of the kept library or, when the move had
    // failed, the staging folder.
    RemoveDirectory(Parent(installed->setup));
    RemoveDirectory(std::u16string(kAppMgrFolder));  // when no other package keeps a library there
  }
  // The entry is deleted even when files stayed behind; kFailed and the printed count still tell
  // the caller about them.
  DeleteRegistryKey(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + name);
  if (failed != 0) std::fprintf(out, "failed: %d item(s), each reported above\n", failed);
  std::fprintf(out, "uninstalled: %s\n", T(name).c_str());
  return failed == 0 ? kDone : kFailed;
}

}  // namespace handset::installer
