// Reading package.json: the names, the device paths, the registry entries and shortcuts.
#include "PackageManifest.h"

#include <algorithm>
#include <set>

#include "HostFiles.h"
#include "InstallRecord.h"
#include "handset/Device.h"
#include "handset/Json.h"
#include "handset/Text.h"

namespace handset::installer {

namespace {

using cli::AllowedDeviceName;

// What is said of a folder that is no device path.
constexpr const char* kBadFolder =
    ": a device path begins with \"\\\" and no name in it is \".\" or \"..\" or holds a control character or one "
    "of \\ / : * ? \" < > |";

// A manifest is a list of names; far more than any package needs, and no more is read.
constexpr size_t kMaxManifestBytes = 16 * 1024 * 1024;

// Puts the installation folder in place of each "%InstallDir%". The search goes on after the
// inserted text, so a folder whose own name holds the token is not expanded again, which would
// never end. The result is not checked here: callers that need a device path pass it to
// CleanDevicePath.
std::u16string Expand(std::u16string text, std::u16string_view installDir) {
  static constexpr std::u16string_view token = u"%InstallDir%";
  for (size_t at = text.find(token); at != std::u16string::npos; at = text.find(token, at + installDir.size()))
    text.replace(at, token.size(), installDir);
  return text;
}

// Gives names that differ only in case one spelling, so that a std::set can find two entries meant
// for the same file.
std::u16string Folded(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToLower(c);
  return out;
}

// True only for what lies strictly beneath the folder. The size test comes first because it keeps
// the index in range, and the backslash test stops "\Windows\AppMgrX" from counting as below
// "\Windows\AppMgr".
bool Below(std::u16string_view path, std::u16string_view folder) {
  return path.size() > folder.size() && path[folder.size()] == u'\\' && EqualsNoCase(path.substr(0, folder.size()), folder);
}

// Why a file of the manifest may not go to `target`; empty when it may.
std::string ForbiddenTarget(const std::u16string& target) {
  if (IsPlatformFile(target)) return "is a file of the handset itself";
  // Below is false for the folder itself, so that case is compared separately; it matters when
  // this checks an "installDir".
  if (Below(target, kAppMgrFolder) || EqualsNoCase(target, kAppMgrFolder)) return "lies in the installer's own folder";
  return {};
}

}  // namespace

// Takes the path apart at its backslashes and rebuilds it from the names that are not empty:
// "\A\\B\" yields "A", "", "B", "" and becomes "\A\B". A path of backslashes alone leaves nothing
// and is refused.
std::optional<std::u16string> CleanDevicePath(std::u16string_view path) {
  if (path.empty() || path.front() != u'\\') return std::nullopt;
  std::u16string clean;
  for (size_t from = 1; from <= path.size();) {
    size_t to = std::min(path.find(u'\\', from), path.size());
    std::u16string_view name = path.substr(from, to - from);
    from = to + 1;
    if (name.empty()) continue;
    if (!AllowedDeviceName(name)) return std::nullopt;
    clean += u'\\';
    clean += name;
  }
  if (clean.empty()) return std::nullopt;
  return clean;
}

// Stops at the first fault, with `error` set and no manifest returned. The installation folder is
// settled before the lists are read, because their entries are expanded with it.
std::optional<Manifest> ReadManifest(const PackageFolder& folder, std::string& error) {
  PackageFolder::Refusal refusal{};
  std::optional<std::string> text = folder.ReadSmallFile("package.json", kMaxManifestBytes, refusal);
  if (!text) {
    error = "no package.json in the package folder";
    if (refusal != PackageFolder::Refusal::kMissing) error += std::string(" (the one there ") + PackageFolder::Describe(refusal) + ")";
    return std::nullopt;
  }
  std::optional<JsonValue> json = JsonValue::Parse(*text);
  if (!json || !json->IsObject()) {
    error = "package.json is not a JSON object";
    return std::nullopt;
  }
  const JsonValue& j = *json;
  Manifest m;
  m.name = j["name"].AsText();
  std::optional<std::u16string> installDir = CleanDevicePath(j["installDir"].AsText());
  std::u16string setup = j["setup"].AsText();
  if (!AllowedDeviceName(m.name)) {
    error = "the package's \"name\" is missing or holds a separator or a control character";
    return std::nullopt;
  }
  for (std::u16string_view own : {u".new", u".journal"}) {
    if (m.name.size() > own.size() && EqualsNoCase(std::u16string_view(m.name).substr(m.name.size() - own.size()), own)) {
      error = "the package's \"name\" may not end in \".new\" or \".journal\": the installer names its own files so";
      return std::nullopt;
    }
  }
  if (!installDir) {
    error = std::string("the package's \"installDir\"") + kBadFolder;
    return std::nullopt;
  }
  m.installDir = *installDir;
  if (!ForbiddenTarget(m.installDir).empty()) {
    error = "the package's \"installDir\" " + ForbiddenTarget(m.installDir);
    return std::nullopt;
  }
  // A single name is required here, so unlike a file's "source" the setup library cannot lie in a
  // subfolder.
  if (!setup.empty() && !AllowedDeviceName(setup)) {
    error = "the package's \"setup\" must be a file name of the package";
    return std::nullopt;
  }
  m.setup = Utf16ToUtf8(setup);
  std::set<std::u16string> targets;
  // Files and shortcuts share this one set, so a shortcut also clashes with a file entry that
  // names the same .lnk. The target is entered only once it is known not to be forbidden.
  auto claim = [&](const std::u16string& target, const std::string& entry) {
    std::string why = ForbiddenTarget(target);
    if (why.empty() && !targets.insert(Folded(target)).second) why = "is named by two entries of the package";
    if (!why.empty()) error = entry + ": " + TerminalText(target) + " " + why;
    return why.empty();
  };
  for (const JsonValue& f : j["files"].Items()) {
    // The source is a file of the package, in a subfolder of it when "/" separates.
    std::u16string source = f["source"].AsText();
    std::optional<std::u16string> to = CleanDevicePath(Expand(f["folder"].AsText(), m.installDir));
    bool safe = !source.empty();
    // Checks each name between slashes. The bound includes the size itself so that the empty name
    // after a trailing "/" is checked too.
    for (size_t from = 0; safe && from <= source.size();) {
      size_t end = std::min(source.find(u'/', from), source.size());
      safe = AllowedDeviceName(std::u16string_view(source).substr(from, end - from));
      from = end + 1;
    }
    if (!safe) {
      error = "file entry " + f.Serialize() + " needs a file of the package as \"source\"";
      return std::nullopt;
    }
    if (!to) {
      error = "file entry " + f.Serialize() + kBadFolder;
      return std::nullopt;
    }
    // Only the last name of the source is kept: "pics/p.png" for "\X" goes to "\X\p.png". Without
    // a slash, rfind gives npos, and npos + 1 wraps to 0, which takes the whole source.
    std::u16string target = *to + u"\\" + source.substr(source.rfind(u'/') + 1);
    if (!claim(target, "file entry " + f.Serialize())) return std::nullopt;
    m.files.push_back({Utf16ToUtf8(source), target});
  }
  for (const JsonValue& r : j["registry"].Items()) {
    RegEntry e;
    // "value" must be present but may be empty, as in the entry for a key's unnamed value. When
    // both "dword" and "sz" are given, the number decides the type.
    if (!SplitKeyText(r["key"].AsText(), e.root, e.key) || !r.Has("value") ||
        (r["dword"].type() != JsonValue::Type::kNumber && !r["sz"].IsString())) {
      error = "registry entry " + r.Serialize() + " needs \"key\" (ROOT\\path), \"value\" and \"dword\" or \"sz\"";
      return std::nullopt;
    }
    // A package that could write here could alter the record by which another one is removed. Only
    // this root holds the records, so the same path under another root is accepted.
    if (e.root == RegistryRoot::kLocalMachine && (EqualsNoCase(e.key, kAppsKey) || Below(e.key, kAppsKey))) {
      error = "registry entry " + r.Serialize() + " lies among the installer's records of the installations";
      return std::nullopt;
    }
    e.value = r["value"].AsText();
    e.isDword = r["dword"].type() == JsonValue::Type::kNumber;
    // The cast keeps the low 32 bits, so -1 is stored as 4294967295.
    e.dword = static_cast<uint32_t>(r["dword"].AsInt());
    e.text = Expand(r["sz"].AsText(), m.installDir);
    e.keep = r["keep"].AsBool();
    m.registry.push_back(e);
  }
  for (const JsonValue& s : j["shortcuts"].Items()) {
    std::u16string name = s["name"].AsText();
    std::optional<std::u16string> in = CleanDevicePath(Expand(s["folder"].AsText(), m.installDir));
    std::optional<std::u16string> target = CleanDevicePath(Expand(s["target"].AsText(), m.installDir));
    if (!AllowedDeviceName(name) || !in || !target) {
      error = "shortcut " + s.Serialize() + " needs a \"name\" and device paths \"folder\" and \"target\"" + kBadFolder;
      return std::nullopt;
    }
    // The extension is added before the claim, so the comparison is between the files really
    // written.
    std::u16string path = *in + u"\\" + name + u".lnk";
    if (!claim(path, "shortcut " + s.Serialize())) return std::nullopt;
    // The shortcut's target is checked for its form alone: nothing is written there, so it may be
    // a program of the handset.
    m.shortcuts.push_back({path, *target});
  }
  return m;
}

}  // namespace handset::installer
