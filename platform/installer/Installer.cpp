// The handset's installer: the checks before anything changes, the setup hooks, the
// journalled copying and registry writes, the record, and the removal of what it recorded.
#include "Installer.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "HostFiles.h"
#include "InstallJournal.h"
#include "InstallRecord.h"
#include "PackageFolder.h"
#include "PackageManifest.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Library.h"
#include "handset/Registry.h"
#include "handset/Setup.h"
#include "handset/Text.h"
#include "handset/internal/RunFolder.h"
#include "handset/internal/HostCalls.h"

namespace fs = std::filesystem;

namespace handset::installer {

namespace {

using cli::AllowedDeviceName;

std::string T(std::u16string_view text) { return TerminalText(text); }

// One installer at a time on a device: an flock on a file of the run folder, let go when
// the installer ends in any way, so a killed installer never blocks the next one.
class InstallerLock {
 public:
  static std::optional<InstallerLock> Take() {
    std::optional<fs::path> run = RunFolder();
    if (!run) return std::nullopt;
    int fd = host::Open((*run / "installer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      host::Close(fd);
      return std::nullopt;
    }
    return InstallerLock(fd);
  }
  InstallerLock(InstallerLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InstallerLock& operator=(InstallerLock&&) = delete;
  ~InstallerLock() {
    if (fd_ >= 0) host::Close(fd_);
  }

 private:
  explicit InstallerLock(int fd) : fd_(fd) {}
  int fd_;
};

// Takes the lock and rolls back what an interrupted installation left; false, with the
// message on `err`, when either cannot be done.
std::optional<InstallerLock> Prepare(const char* command, FILE* out, FILE* err) {
  std::optional<InstallerLock> lock = InstallerLock::Take();
  if (!lock) {
    std::fprintf(err, "handset %s: another installation or removal is running on the device\n", command);
    return std::nullopt;
  }
  if (!RecoverInterruptedInstalls(out, err)) {
    std::fprintf(err, "handset %s: an interrupted installation could not be rolled back; nothing was changed\n", command);
    return std::nullopt;
  }
  return lock;
}

// The other installation whose record lists the file or value; nullptr for none.
const Installed* OwnerOf(const std::vector<Installed>& others, std::u16string_view item, bool value) {
  for (const Installed& other : others) {
    if (Lists(value ? other.record.values : other.record.files, item)) return &other;
  }
  return nullptr;
}

// Why the package may not place a file at `target`; empty when it may: nothing is there, a
// folder is (a failure counted later, as for any file that cannot be made), or the file is
// the package's own from its earlier installation.
std::string WhyNotReplaced(const std::u16string& target, const std::optional<Installed>& earlier,
                           const std::vector<Installed>& others) {
  uint32_t attributes = GetFileAttributes(target);
  if (attributes == kInvalidAttributes || (attributes & kAttrDirectory) != 0) return {};
  if (earlier && Lists(earlier->record.files, target)) return {};
  if (const Installed* owner = OwnerOf(others, target, false)) return "is a file of the package " + T(owner->name);
  return "is already on the device and is not this package's";
}

// Everything that makes the package unfit, before anything is changed; empty when none.
std::string CheckPackage(const Manifest& m, const PackageFolder& folder, const std::optional<Installed>& earlier,
                         const std::vector<Installed>& others) {
  auto source = [&](const std::string& relative) -> std::string {
    PackageFolder::Refusal refusal{};
    PackageFile file = folder.OpenFile(relative, refusal);
    // A missing or unreadable file is a failure of its own copy, counted and reported there.
    if (refusal == PackageFolder::Refusal::kOutside || refusal == PackageFolder::Refusal::kNotRegular)
      return "the package file " + relative + " " + PackageFolder::Describe(refusal);
    return {};
  };
  if (!m.setup.empty()) {
    if (std::string why = source(m.setup); !why.empty()) return why;
  }
  for (const FileEntry& f : m.files) {
    if (std::string why = source(f.source); !why.empty()) return why;
    if (std::string why = WhyNotReplaced(f.target, earlier, others); !why.empty())
      return T(f.target) + " " + why + "; the installer replaces no file it did not place for this package";
  }
  for (const Shortcut& s : m.shortcuts) {
    if (std::string why = WhyNotReplaced(s.path, earlier, others); !why.empty())
      return "the shortcut " + T(s.path) + " " + why;
  }
  for (const RegEntry& e : m.registry) {
    if (e.keep) continue;  // a user setting is never overwritten
    if (const Installed* owner = OwnerOf(others, ValueText(e.root, e.key, e.value), true))
      return "the registry value " + T(KeyText(e.root, e.key)) + "\\" + T(e.value) + " belongs to the package " +
             T(owner->name);
  }
  return {};
}

// The setup library's hooks, bound by name; a hook the library lacks is passed over.
struct SetupLibrary {
  // Hook pointers lead into this library and are valid only while it is loaded, so it must be
  // reset after the last hook call and before its file is deleted.
  std::unique_ptr<Library> library;
  template <typename F>
  F Hook(const char* name) const { return library ? library->Export<F>(name) : nullptr; }
};

FileSource FromPackage(PackageFile& file) {
  return [&file](char* buffer, size_t size) { return static_cast<long>(file.Read(buffer, size)); };
}

FileSource FromText(const std::string& text) {
  return [&text, at = size_t{0}](char* buffer, size_t size) mutable {
    size_t n = std::min(size, text.size() - at);
    std::copy_n(text.data() + at, n, buffer);
    at += n;
    return static_cast<long>(n);
  };
}

FileSource FromStream(Stream& stream) {
  return [&stream](char* buffer, size_t size) -> long {
    size_t n = stream.Read(buffer, 1, size);
    return n == 0 && stream.GetError() != 0 ? -1 : static_cast<long>(n);
  };
}

uint32_t SetText(InstallJournal& journal, RegistryRoot root, const std::u16string& key, const std::u16string& name,
                 std::u16string_view text) {
  std::u16string withEnd(text);
  withEnd.push_back(u'\0');
  return journal.SetValue(root, key, name, kRegSz, withEnd.data(), static_cast<uint32_t>(withEnd.size() * 2));
}

// Removes what the record lists, but never a file of the handset itself nor one or a value
// that another installation records; a value that existed before the package gets its old
// data back. Returns the number of items that could not be removed and prints each step.
int RemoveRecorded(const Record& r, const std::vector<Installed>& others, FILE* out, FILE* err) {
  int failed = 0;
  for (const auto& file : r.files) {
    const Installed* owner = OwnerOf(others, file, false);
    if (IsPlatformFile(file) || owner != nullptr) {
      std::fprintf(out, "kept: %s (%s)\n", T(file).c_str(),
                   owner != nullptr ? ("a file of the package " + T(owner->name)).c_str() : "a file of the handset itself");
      continue;
    }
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
    if (cut == std::u16string::npos || !SplitKeyText(std::u16string_view(entry).substr(0, cut), root, sub)) continue;
    const std::string shown = T(entry.substr(0, cut)) + "\\" + T(entry.substr(cut + 1));
    if (const Installed* owner = OwnerOf(others, entry, true)) {
      std::fprintf(out, "kept: %s (a value of the package %s)\n", shown.c_str(), T(owner->name).c_str());
      continue;
    }
    auto prior = std::find_if(r.restore.begin(), r.restore.end(),
                              [&](const PriorValue& p) { return EqualsNoCase(p.value, entry); });
    RegistryKey key;
    if (prior != r.restore.end()) {
      uint32_t result = RegistryKey::Create(root, sub, key);
      if (result == 0)
        result = key.SetValue(entry.substr(cut + 1), prior->data.type, prior->data.bytes.data(),
                              static_cast<uint32_t>(prior->data.bytes.size()));
      if (result == 0) {
        std::fprintf(out, "restored: %s\n", shown.c_str());
      } else {
        std::fprintf(err, "handset uninstall: cannot restore %s (%s)\n", shown.c_str(), ErrorText(result).c_str());
        ++failed;
      }
      continue;
    }
    if (RegistryKey::Open(root, sub, key) != 0) continue;
    if (key.DeleteValue(entry.substr(cut + 1)) == 0) std::fprintf(out, "removed: %s\n", shown.c_str());
  }
  // Keys the installation created go when nothing is left in them; the deepest first.
  for (auto it = r.keys.rbegin(); it != r.keys.rend(); ++it) {
    RegistryRoot root;
    std::u16string sub;
    if (!SplitKeyText(*it, root, sub)) continue;
    if (KeyIsEmpty(root, sub) && DeleteRegistryKey(root, sub) == 0) std::fprintf(out, "removed: %s\n", T(*it).c_str());
  }
  // Folders the installation made go when they are empty; the deepest first.
  for (auto it = r.folders.rbegin(); it != r.folders.rend(); ++it) {
    if (RemoveDirectory(*it)) std::fprintf(out, "removed: %s\n", T(*it).c_str());
  }
  return failed;
}

std::vector<Installed> OthersThan(std::u16string_view name) {
  std::vector<Installed> all = ReadAllInstalled();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const Installed& i) { return EqualsNoCase(i.name, name); }),
            all.end());
  return all;
}

// What an installation could not make, by kind: the one tally that the setup library's
// Install_Exit hears and the installer's last lines count.
struct Tally {
  uint16_t folders = 0, files = 0, keys = 0, values = 0, shortcuts = 0;
  int Total() const { return folders + files + keys + values + shortcuts; }
};

// One installation while it runs: what it installs and from where, its journal, its setup
// library, what it has recorded and what it could not make.
struct Installation {
  Installation(const Manifest& manifest, const PackageFolder& from, const std::optional<Installed>& before,
               InstallJournal& changes, FILE* printed, FILE* failures)
      : m(manifest),
        folder(from),
        earlier(before),
        journal(changes),
        out(printed),
        err(failures),
        keptFolder(std::u16string(kAppMgrFolder) + u"\\" + manifest.name),
        stagingFolder(keptFolder + u".new") {}

  const Manifest& m;
  const PackageFolder& folder;
  const std::optional<Installed>& earlier;
  InstallJournal& journal;
  FILE* out;
  FILE* err;
  SetupLibrary setup;
  // The setup library is kept on the device for the removal; while this installation may
  // still be cancelled it lies in a folder of its own.
  std::u16string keptFolder;
  std::u16string stagingFolder;
  std::u16string setupPath;  // the staged library; empty without one
  Record record;
  Tally failed;

  // A refusal, a cancel or an undo leaves the device as it was: everything journalled so
  // far is rolled back.
  void Abandon() {
    setup.library.reset();
    journal.RollBack(out, err);
  }
};

// Stages the package's setup library and loads it; false (reported) when it can be neither
// placed nor loaded. Nothing to do without one.
bool StageSetupLibrary(Installation& in) {
  const Manifest& m = in.m;
  if (m.setup.empty()) return true;
  in.setupPath = in.stagingFolder + u"\\" + Utf8ToUtf16(m.setup);
  std::string error;
  PackageFolder::Refusal refusal{};
  PackageFile file = in.folder.OpenFile(m.setup, refusal);
  if (!file.IsOpen()) error = std::string("the file ") + PackageFolder::Describe(refusal);
  if (!file.IsOpen() || !in.journal.MakeFolders(in.stagingFolder, nullptr) ||
      !in.journal.PlaceFile(in.setupPath, FromPackage(file), error)) {
    if (error.empty()) error = ErrorText(GetLastError());
    std::fprintf(in.err, "handset install: cannot place the setup library %s: %s\n", m.setup.c_str(), error.c_str());
    return false;
  }
  in.setup.library = Library::Load(in.setupPath);
  if (!in.setup.library) {
    std::fprintf(in.err, "handset install: cannot load the setup library %s\n", m.setup.c_str());
    return false;
  }
  std::fprintf(in.out, "setup library: %s\n", m.setup.c_str());
  return true;
}

// Install_Init's answer: false when it cancels the installation.
bool InitAgrees(Installation& in) {
  auto init = in.setup.Hook<setup::InstallInitFunction>("Install_Init");
  if (!init) return true;
  int32_t answer = init(nullptr, 1, in.earlier ? 1 : 0, in.m.installDir.c_str());
  std::fprintf(in.out, "Install_Init: %s\n", answer == setup::kInstallContinue ? "continue" : "cancel");
  return answer == setup::kInstallContinue;
}

// Makes the installation folder and places the package's files, each one a file of the
// record; every one that cannot be made is counted and reported.
void PlaceFiles(Installation& in) {
  if (!in.journal.MakeFolders(in.m.installDir, &in.record.folders)) {
    ++in.failed.folders;
    std::fprintf(in.err, "handset install: cannot make the folder %s (%s)\n", T(in.m.installDir).c_str(),
                 ErrorText(GetLastError()).c_str());
  }
  for (const FileEntry& f : in.m.files) {
    if (!in.journal.MakeFolders(Parent(f.target), &in.record.folders)) {
      ++in.failed.folders;
      ++in.failed.files;
      std::fprintf(in.err, "handset install: cannot make the folder of %s (%s)\n", T(f.target).c_str(),
                   ErrorText(GetLastError()).c_str());
      continue;
    }
    std::string error;
    PackageFolder::Refusal refusal{};
    PackageFile file = in.folder.OpenFile(f.source, refusal);
    if (!file.IsOpen()) error = std::string("the package file ") + PackageFolder::Describe(refusal);
    if (!file.IsOpen() || !in.journal.PlaceFile(f.target, FromPackage(file), error)) {
      ++in.failed.files;
      std::fprintf(in.err, "handset install: cannot copy %s to %s: %s\n", f.source.c_str(), T(f.target).c_str(),
                   error.c_str());
      continue;
    }
    // A program copied in stays runnable.
    if (file.Executable()) cli::MakeRunnable(f.target);
    AddOnce(in.record.files, f.target);
    std::fprintf(in.out, "file: %s\n", T(f.target).c_str());
  }
}

// Makes the package's keys and writes its values; a value that was there before gets its
// data back at the removal, a kept user setting is not overwritten.
void WriteRegistryEntries(Installation& in) {
  for (const RegEntry& e : in.m.registry) {
    const std::u16string keyText = KeyText(e.root, e.key);
    std::vector<std::u16string> madeKeys;
    const uint32_t made = in.journal.MakeKeys(e.root, e.key, &madeKeys);
    // A kept setting's keys stay with it at the removal; the others go, also those made
    // before a deeper one failed.
    if (!e.keep) {
      for (const auto& k : madeKeys) AddOnce(in.record.keys, k);
    }
    if (made != 0) {
      ++in.failed.keys;
      std::fprintf(in.err, "handset install: cannot create the key %s (%s)\n", T(keyText).c_str(),
                   ErrorText(made).c_str());
      continue;
    }
    std::optional<ValueData> before = ReadValue(e.root, e.key, e.value);
    if (e.keep && before) {
      std::fprintf(in.out, "registry: %s\\%s kept\n", T(keyText).c_str(), T(e.value).c_str());
      continue;
    }
    const std::u16string valueText = ValueText(e.root, e.key, e.value);
    // A value that was there before the package first wrote it gets its data back at the
    // removal; the package's own value of an earlier installation is not such a value.
    bool own = Lists(in.record.values, valueText) || (in.earlier && Lists(in.earlier->record.values, valueText));
    uint32_t result = e.isDword ? in.journal.SetValue(e.root, e.key, e.value, kRegDword, &e.dword, 4)
                                : SetText(in.journal, e.root, e.key, e.value, e.text);
    if (result != 0) {
      ++in.failed.values;
      std::fprintf(in.err, "handset install: cannot write %s\\%s (%s)\n", T(keyText).c_str(), T(e.value).c_str(),
                   ErrorText(result).c_str());
      continue;
    }
    if (!e.keep) {
      if (!own && before) in.record.restore.push_back({valueText, *before});
      AddOnce(in.record.values, valueText);
    }
    std::fprintf(in.out, "registry: %s\\%s\n", T(keyText).c_str(), T(e.value).c_str());
  }
}

// Makes the package's shortcuts, each one a file of the record.
void MakeShortcuts(Installation& in) {
  for (const Shortcut& s : in.m.shortcuts) {
    // The shortcut file: the target's length, "#", and the target in quotes.
    std::string text = std::to_string(s.target.size() + 2) + "#\"" + Utf16ToUtf8(s.target) + "\"";
    std::string error;
    if (!in.journal.MakeFolders(Parent(s.path), &in.record.folders) ||
        !in.journal.PlaceFile(s.path, FromText(text), error)) {
      ++in.failed.shortcuts;
      std::fprintf(in.err, "handset install: cannot make the shortcut %s (%s)\n", T(s.path).c_str(),
                   error.empty() ? ErrorText(GetLastError()).c_str() : error.c_str());
      continue;
    }
    AddOnce(in.record.files, s.path);
    std::fprintf(in.out, "shortcut: %s\n", T(s.path).c_str());
  }
}

// An installation over an earlier one keeps the earlier one's items in the record, so a
// removal leaves nothing of either behind.
void MergeEarlierRecord(Installation& in) {
  if (!in.earlier) return;
  Record& record = in.record;
  const Record& earlier = in.earlier->record;
  for (const auto& x : earlier.files) AddOnce(record.files, x);
  for (const auto& x : earlier.folders) AddOnce(record.folders, x);
  for (const auto& x : earlier.values) AddOnce(record.values, x);
  for (const auto& x : earlier.keys) AddOnce(record.keys, x);
  for (const PriorValue& p : earlier.restore) {
    bool known = std::any_of(record.restore.begin(), record.restore.end(),
                             [&](const PriorValue& q) { return EqualsNoCase(q.value, p.value); });
    if (!known) record.restore.push_back(p);
  }
  // Parents before children, whichever installation made them.
  std::stable_sort(record.folders.begin(), record.folders.end(),
                   [](const std::u16string& a, const std::u16string& b) { return a.size() < b.size(); });
}

// Install_Exit's answer to the tally: false when it undoes the installation.
bool ExitAgrees(Installation& in) {
  auto exitHook = in.setup.Hook<setup::InstallExitFunction>("Install_Exit");
  if (!exitHook) return true;
  const Tally& f = in.failed;
  int32_t answer = exitHook(nullptr, in.m.installDir.c_str(), f.folders, f.files, f.keys, f.values, f.shortcuts);
  std::fprintf(in.out, "Install_Exit: failed folders %u, files %u, registry keys %u, registry values %u, shortcuts %u: %s\n",
               f.folders, f.files, f.keys, f.values, f.shortcuts, answer == setup::kInstallExitDone ? "done" : "undo");
  return answer == setup::kInstallExitDone;
}

// Moves the setup library to its kept place, replacing an earlier one; the path the
// removal will load it from (the staged copy when it cannot be moved), empty without one.
std::u16string KeepSetupLibrary(Installation& in) {
  if (in.setupPath.empty()) return {};
  std::u16string kept = in.keptFolder + u"\\" + Utf8ToUtf16(in.m.setup);
  std::string error;
  std::unique_ptr<Stream> staged = Stream::Open(in.setupPath, u"rb");
  if (staged && in.journal.MakeFolders(in.keptFolder, nullptr) &&
      in.journal.PlaceFile(kept, FromStream(*staged), error)) {
    staged.reset();
    in.setup.library.reset();
    // A staged copy that cannot be removed now is recorded, so the removal takes it.
    if (!RemoveFile(in.setupPath)) AddOnce(in.record.files, in.setupPath);
    if (!RemoveDirectory(in.stagingFolder)) AddOnce(in.record.folders, in.stagingFolder);
    return kept;
  }
  RemoveDirectory(in.keptFolder);  // made for the library that could not be moved: it goes while empty
  return in.setupPath;              // the staged copy serves the removal
}

// Writes the installation's record under the apps key and marks the journal complete; the
// platform's error when either cannot be done.
uint32_t RecordInstallation(Installation& in, const std::u16string& keptSetup) {
  const std::u16string appKey = std::u16string(kAppsKey) + u"\\" + in.m.name;
  uint32_t result = in.journal.MakeKeys(RegistryRoot::kLocalMachine, appKey, nullptr);
  if (result == 0) result = SetText(in.journal, RegistryRoot::kLocalMachine, appKey, u"InstallDir", in.m.installDir);
  if (result == 0) result = SetText(in.journal, RegistryRoot::kLocalMachine, appKey, u"Setup", keptSetup);
  if (result == 0)
    result = SetText(in.journal, RegistryRoot::kLocalMachine, appKey, u"Record", Utf8ToUtf16(RecordText(in.record)));
  // Until its journal says it is complete, the next run would roll the installation back.
  if (result == 0 && !in.journal.MarkComplete()) result = kErrorWriteFault;
  return result;
}

}  // namespace

int Install(const fs::path& packageDir, FILE* out, FILE* err) {
  std::optional<PackageFolder> folder = PackageFolder::Open(packageDir);
  if (!folder) {
    std::fprintf(err, "handset install: no package.json in %s (no folder that can be opened)\n", packageDir.c_str());
    return kRefused;
  }
  std::string error;
  std::optional<Manifest> manifest = ReadManifest(*folder, error);
  if (!manifest) {
    std::fprintf(err, "handset install: %s\n", error.c_str());
    return kRefused;
  }
  const Manifest& m = *manifest;
  std::optional<InstallerLock> lock = Prepare("install", out, err);
  if (!lock) return kRefused;
  std::optional<Installed> earlier = ReadInstalled(m.name);
  const std::vector<Installed> others = OthersThan(m.name);
  if (std::string why = CheckPackage(m, *folder, earlier, others); !why.empty()) {
    std::fprintf(err, "handset install: %s; nothing was installed\n", why.c_str());
    return kRefused;
  }
  std::fprintf(out, "install: %s into %s%s\n", T(m.name).c_str(), T(m.installDir).c_str(),
               earlier ? " (over an earlier installation)" : "");
  std::unique_ptr<InstallJournal> journal = InstallJournal::Begin(m.name, error);
  if (!journal) {
    std::fprintf(err, "handset install: %s; nothing was installed\n", error.c_str());
    return kRefused;
  }
  Installation in(m, *folder, earlier, *journal, out, err);

  if (!StageSetupLibrary(in)) {
    in.Abandon();
    return kRefused;
  }
  if (!InitAgrees(in)) {
    in.Abandon();
    std::fprintf(err, "handset install: the setup library cancelled the installation; nothing was installed\n");
    return kCancelled;
  }
  PlaceFiles(in);
  WriteRegistryEntries(in);
  MakeShortcuts(in);
  MergeEarlierRecord(in);
  if (!ExitAgrees(in)) {
    in.Abandon();
    std::fprintf(err, "handset install: the setup library undid the installation\n");
    return kCancelled;
  }
  const std::u16string keptSetup = KeepSetupLibrary(in);
  if (uint32_t result = RecordInstallation(in, keptSetup); result != 0) {
    std::fprintf(err, "handset install: cannot record the installation (%s); it is rolled back\n", ErrorText(result).c_str());
    in.Abandon();
    return kFailed;
  }
  if (!journal->Finish())
    std::fprintf(err, "handset install: the journal of the installation could not be closed (%s); the next "
                      "installer run ends it\n", ErrorText(GetLastError()).c_str());
  const int failures = in.failed.Total();
  if (failures != 0) std::fprintf(out, "failed: %d item(s), each reported above\n", failures);
  std::fprintf(out, "installed: %s\n", T(m.name).c_str());
  return failures == 0 ? kDone : kFailed;
}

int Uninstall(const std::string& nameText, FILE* out, FILE* err) {
  std::u16string name = Utf8ToUtf16(nameText);
  if (!AllowedDeviceName(name)) {
    std::fprintf(err, "handset uninstall: %s is not installed\n", T(name).c_str());
    return kRefused;
  }
  std::optional<InstallerLock> lock = Prepare("uninstall", out, err);
  if (!lock) return kRefused;
  std::optional<Installed> installed = ReadInstalled(name);
  if (!installed) {
    std::fprintf(err, "handset uninstall: %s is not installed\n", T(name).c_str());
    return kRefused;
  }
  const std::vector<Installed> others = OthersThan(name);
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
    if (answer != setup::kUninstallContinue) {
      std::fprintf(err, "handset uninstall: the setup library cancelled the removal; nothing was removed\n");
      return kCancelled;
    }
  }
  int failed = RemoveRecorded(installed->record, others, out, err);
  if (auto exitHook = setup.Hook<setup::UninstallExitFunction>("Uninstall_Exit")) {
    exitHook(nullptr);
    std::fprintf(out, "Uninstall_Exit: done\n");
  }
  setup.library.reset();
  if (!installed->setup.empty()) {
    RemoveFile(installed->setup);
    RemoveDirectory(Parent(installed->setup));
    RemoveDirectory(std::u16string(kAppMgrFolder));  // when no other package keeps a library there
  }
  DeleteRegistryKey(RegistryRoot::kLocalMachine, std::u16string(kAppsKey) + u"\\" + name);
  if (failed != 0) std::fprintf(out, "failed: %d item(s), each reported above\n", failed);
  std::fprintf(out, "uninstalled: %s\n", T(name).c_str());
  return failed == 0 ? kDone : kFailed;
}

void RecoverAtBoot(FILE* out, FILE* err) {
  // An installer that runs now has its journal open: it is left to finish.
  std::optional<InstallerLock> lock = InstallerLock::Take();
  if (lock) RecoverInterruptedInstalls(out, err);
}

}  // namespace handset::installer
