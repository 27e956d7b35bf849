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

std::u16string Parent(const std::u16string& path) {
  size_t cut = path.rfind(u'\\');
  return cut == std::u16string::npos || cut == 0 ? std::u16string(u"\\") : path.substr(0, cut);
}

bool RemoveFile(const std::u16string& path) {
  uint32_t attributes = GetFileAttributes(path);
  if (attributes == kInvalidAttributes) return true;
  if ((attributes & kAttrReadOnly) != 0) SetFileAttributes(path, kAttrNormal);
  return DeleteFile(path);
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
    RegistryKey key;
    if (RegistryKey::Open(root, sub, key) != 0) continue;
    std::u16string name;
    bool empty = key.EnumSubKey(0, name) != 0 && key.EnumValue(0, name, nullptr, nullptr) != 0;
    key.Close();
    if (empty && DeleteRegistryKey(root, sub) == 0) std::fprintf(out, "removed: %s\n", T(*it).c_str());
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

  // The setup library is kept on the device for the removal; while this installation may
  // still be cancelled it lies in a folder of its own.
  SetupLibrary setup;
  const std::u16string keptFolder = std::u16string(kAppMgrFolder) + u"\\" + m.name;
  const std::u16string stagingFolder = keptFolder + u".new";
  std::u16string setupPath;
  // A refusal, a cancel or an undo leaves the device as it was: everything journalled so
  // far is rolled back.
  auto abandon = [&]() {
    setup.library.reset();
    journal->RollBack(out, err);
  };
  if (!m.setup.empty()) {
    setupPath = stagingFolder + u"\\" + Utf8ToUtf16(m.setup);
    PackageFolder::Refusal refusal{};
    PackageFile file = folder->OpenFile(m.setup, refusal);
    if (!file.IsOpen()) error = std::string("the file ") + PackageFolder::Describe(refusal);
    if (!file.IsOpen() || !journal->MakeFolders(stagingFolder, nullptr) ||
        !journal->PlaceFile(setupPath, FromPackage(file), error)) {
      if (error.empty()) error = ErrorText(GetLastError());
      std::fprintf(err, "handset install: cannot place the setup library %s: %s\n", m.setup.c_str(), error.c_str());
      abandon();
      return kRefused;
    }
    setup.library = Library::Load(setupPath);
    if (!setup.library) {
      std::fprintf(err, "handset install: cannot load the setup library %s\n", m.setup.c_str());
      abandon();
      return kRefused;
    }
    std::fprintf(out, "setup library: %s\n", m.setup.c_str());
  }

  if (auto init = setup.Hook<setup::InstallInitFunction>("Install_Init")) {
    int32_t answer = init(nullptr, 1, earlier ? 1 : 0, m.installDir.c_str());
    std::fprintf(out, "Install_Init: %s\n", answer == setup::kInstallContinue ? "continue" : "cancel");
    if (answer != setup::kInstallContinue) {
      abandon();
      std::fprintf(err, "handset install: the setup library cancelled the installation; nothing was installed\n");
      return kCancelled;
    }
  }

  Record record;
  uint16_t failedDirs = 0, failedFiles = 0, failedKeys = 0, failedValues = 0, failedShortcuts = 0;
  if (!journal->MakeFolders(m.installDir, &record.folders)) {
    ++failedDirs;
    std::fprintf(err, "handset install: cannot make the folder %s (%s)\n", T(m.installDir).c_str(), ErrorText(GetLastError()).c_str());
  }
  for (const FileEntry& f : m.files) {
    if (!journal->MakeFolders(Parent(f.target), &record.folders)) {
      ++failedDirs;
      ++failedFiles;
      std::fprintf(err, "handset install: cannot make the folder of %s (%s)\n", T(f.target).c_str(), ErrorText(GetLastError()).c_str());
      continue;
    }
    PackageFolder::Refusal refusal{};
    PackageFile file = folder->OpenFile(f.source, refusal);
    if (!file.IsOpen()) error = std::string("the package file ") + PackageFolder::Describe(refusal);
    if (!file.IsOpen() || !journal->PlaceFile(f.target, FromPackage(file), error)) {
      ++failedFiles;
      std::fprintf(err, "handset install: cannot copy %s to %s: %s\n", f.source.c_str(), T(f.target).c_str(), error.c_str());
      continue;
    }
    // A program copied in stays runnable.
    if (file.Executable()) cli::MakeRunnable(f.target);
    AddOnce(record.files, f.target);
    std::fprintf(out, "file: %s\n", T(f.target).c_str());
  }
  for (const RegEntry& e : m.registry) {
    const std::u16string keyText = KeyText(e.root, e.key);
    std::vector<std::u16string> madeKeys;
    const uint32_t made = journal->MakeKeys(e.root, e.key, &madeKeys);
    // A kept setting's keys stay with it at the removal; the others go, also those made
    // before a deeper one failed.
    if (!e.keep) {
      for (const auto& k : madeKeys) AddOnce(record.keys, k);
    }
    if (made != 0) {
      ++failedKeys;
      std::fprintf(err, "handset install: cannot create the key %s (%s)\n", T(keyText).c_str(), ErrorText(made).c_str());
      continue;
    }
    std::optional<ValueData> before = ReadValue(e.root, e.key, e.value);
    if (e.keep && before) {
      std::fprintf(out, "registry: %s\\%s kept\n", T(keyText).c_str(), T(e.value).c_str());
      continue;
    }
    const std::u16string valueText = ValueText(e.root, e.key, e.value);
    // A value that was there before the package first wrote it gets its data back at the
    // removal; the package's own value of an earlier installation is not such a value.
    bool own = Lists(record.values, valueText) || (earlier && Lists(earlier->record.values, valueText));
    uint32_t result = e.isDword ? journal->SetValue(e.root, e.key, e.value, kRegDword, &e.dword, 4)
                                : SetText(*journal, e.root, e.key, e.value, e.text);
    if (result != 0) {
      ++failedValues;
      std::fprintf(err, "handset install: cannot write %s\\%s (%s)\n", T(keyText).c_str(), T(e.value).c_str(), ErrorText(result).c_str());
      continue;
    }
    if (!e.keep) {
      if (!own && before) record.restore.push_back({valueText, *before});
      AddOnce(record.values, valueText);
    }
    std::fprintf(out, "registry: %s\\%s\n", T(keyText).c_str(), T(e.value).c_str());
  }
  for (const Shortcut& s : m.shortcuts) {
    // The shortcut file: the target's length, "#", and the target in quotes.
    std::string text = std::to_string(s.target.size() + 2) + "#\"" + Utf16ToUtf8(s.target) + "\"";
    if (!journal->MakeFolders(Parent(s.path), &record.folders) || !journal->PlaceFile(s.path, FromText(text), error)) {
      ++failedShortcuts;
      std::fprintf(err, "handset install: cannot make the shortcut %s (%s)\n", T(s.path).c_str(),
                   error.empty() ? ErrorText(GetLastError()).c_str() : error.c_str());
      error.clear();
      continue;
    }
    AddOnce(record.files, s.path);
    std::fprintf(out, "shortcut: %s\n", T(s.path).c_str());
  }

  // An installation over an earlier one keeps the earlier one's items in the record, so a
  // removal leaves nothing of either behind.
  if (earlier) {
    for (const auto& x : earlier->record.files) AddOnce(record.files, x);
    for (const auto& x : earlier->record.folders) AddOnce(record.folders, x);
    for (const auto& x : earlier->record.values) AddOnce(record.values, x);
    for (const auto& x : earlier->record.keys) AddOnce(record.keys, x);
    for (const PriorValue& p : earlier->record.restore) {
      bool known = std::any_of(record.restore.begin(), record.restore.end(),
                               [&](const PriorValue& q) { return EqualsNoCase(q.value, p.value); });
      if (!known) record.restore.push_back(p);
    }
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
      abandon();
      std::fprintf(err, "handset install: the setup library undid the installation\n");
      return kCancelled;
    }
  }

  // The setup library moves to its kept place; an earlier one is replaced.
  std::u16string keptSetup;
  if (!setupPath.empty()) {
    keptSetup = keptFolder + u"\\" + Utf8ToUtf16(m.setup);
    std::unique_ptr<Stream> staged = Stream::Open(setupPath, u"rb");
    if (staged && journal->MakeFolders(keptFolder, nullptr) && journal->PlaceFile(keptSetup, FromStream(*staged), error)) {
      staged.reset();
      setup.library.reset();
      // A staged copy that cannot be removed now is recorded, so the removal takes it.
      if (!RemoveFile(setupPath)) AddOnce(record.files, setupPath);
      if (!RemoveDirectory(stagingFolder)) AddOnce(record.folders, stagingFolder);
    } else {
      keptSetup = setupPath;  // the staged copy serves the removal
      RemoveDirectory(keptFolder);  // made for the library that could not be moved: it goes while empty
    }
  }
  const std::u16string appKey = std::u16string(kAppsKey) + u"\\" + m.name;
  uint32_t result = journal->MakeKeys(RegistryRoot::kLocalMachine, appKey, nullptr);
  if (result == 0) result = SetText(*journal, RegistryRoot::kLocalMachine, appKey, u"InstallDir", m.installDir);
  if (result == 0) result = SetText(*journal, RegistryRoot::kLocalMachine, appKey, u"Setup", keptSetup);
  if (result == 0) result = SetText(*journal, RegistryRoot::kLocalMachine, appKey, u"Record", Utf8ToUtf16(RecordText(record)));
  // Until its journal says it is complete, the next run would roll the installation back:
  // one that cannot be marked complete is rolled back now.
  if (result == 0 && !journal->MarkComplete()) result = kErrorWriteFault;
  if (result != 0) {
    std::fprintf(err, "handset install: cannot record the installation (%s); it is rolled back\n", ErrorText(result).c_str());
    abandon();
    return kFailed;
  }
  if (!journal->Finish())
    std::fprintf(err, "handset install: the journal of the installation could not be closed (%s); the next "
                      "installer run ends it\n", ErrorText(GetLastError()).c_str());
  int failures = failedDirs + failedFiles + failedKeys + failedValues + failedShortcuts;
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
