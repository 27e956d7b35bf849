// The update applier's steps: check the set, end the suite's programs, replace the files
// all or nothing, record the version and date, restart the scanner.
#include "CUpdate.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CKvConf.h"
#include "CUpdateSet.h"
#include "TerminateKivProcess.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace {

constexpr size_t kMaxFolder = 254;
constexpr const char16_t* kBackupFolder = u"Update\\Replaced";

// The installed version: the installed kvcon.inf's, else the recorded "Version".
bool InstalledVersion(const std::u16string& folder, unsigned& major, unsigned& minor) {
  CKvConf installed;
  if (installed.Load((folder + u"kvcon.inf").c_str())) {
    major = installed.MajorVersion();
    minor = installed.MinorVersion();
    return true;
  }
  handset::RegistryKey key;
  std::u16string text;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess ||
      key.GetString(u"Version", text) != handset::kErrorSuccess) {
    return false;
  }
  unsigned a = 0, b = 0;
  if (std::sscanf(handset::Utf16ToUtf8(text).c_str(), "%u.%u", &a, &b) != 2) return false;
  major = a;
  minor = b;
  return true;
}

// A file replaced by the set: where its earlier content was kept, if it had any.
struct Replaced {
  std::u16string destination;
  std::u16string backup;  // empty when the file is new
};

// The folder where replaced files are kept. Its name is one no set file may have; a file
// of that name is what an earlier upgrade program fetched before such names were
// refused, and goes.
bool PrepareBackupFolder(const std::u16string& path) {
  uint32_t attributes = handset::GetFileAttributes(path);
  if (attributes != handset::kInvalidAttributes && (attributes & handset::kAttrDirectory) == 0)
    handset::DeleteFile(path);
  handset::CreateDirectory(path);
  attributes = handset::GetFileAttributes(path);
  return attributes != handset::kInvalidAttributes && (attributes & handset::kAttrDirectory) != 0;
}

void PutBack(const std::vector<Replaced>& replaced) {
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    if (it->backup.empty()) {
      handset::DeleteFile(it->destination);
    } else {
      handset::CopyFile(it->backup, it->destination, false);
    }
  }
}

}  // namespace

CUpdate::CUpdate() = default;

CUpdate& CUpdate::operator=(const CUpdate&) { return *this; }

int32_t CUpdate::Update() { return UpdateProc(); }

uint32_t CUpdate::StartupProccess(const char16_t*) {
  return handset::CreateProcess(handset::GetProgramFolder() + u"upgrade.exe", u"") ? 0 : 1;
}

uint32_t CUpdate::StopProcess() { return TerminateKivProcess(); }

uint32_t CUpdate::TerminateKivProcess() { return ::TerminateKivProcess(); }

int CUpdate::UpdateFile(const char16_t* source, const char16_t* destination) {
  // Copied through a temporary file renamed over the destination, so the file is
  // replaced whole, also while its program runs.
  return handset::CopyFile(source, destination, false) ? 1 : 0;
}

int CUpdate::UpdateVerUpdateTime(CKvConf& conf) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess)
    return 0;
  std::u16string version = handset::ToDecimal(conf.MajorVersion()) + u"." + handset::ToDecimal(conf.MinorVersion());
  key.SetString(u"Version", version);
  handset::LocalTime now = handset::GetLocalTime();
  std::u16string date = handset::ToDecimal(now.year) + u"-" + handset::ToDecimal(now.month) + u"-" +
                        handset::ToDecimal(now.day);
  key.SetString(u"UpdateTime", date);
  return 1;
}

int32_t CUpdate::UpdateProc() {
  std::u16string folder = handset::GetProgramFolder();
  if (folder.empty() || folder.size() > kMaxFolder) return -1;
  std::u16string updateFolder = folder + u"Update\\";
  CKvConf conf;
  if (!conf.Load((updateFolder + u"kvcon.inf").c_str())) return -1;

  // The set is checked again here: what lies in "Update\" may have changed since the
  // upgrade program fetched it, and nothing unchecked is ever installed.
  uint8_t key[handset::kEd25519PublicKeySize];
  if (!ReadUpdateKey(key)) return -1;
  CUpdateSet set;
  if (set.CheckSigned(updateFolder, conf, key).fault != kSetOk || set.CheckFiles(updateFolder).fault != kSetOk)
    return -1;
  unsigned major = 0, minor = 0;
  if (InstalledVersion(folder, major, minor) &&
      !IsNewerVersion(major, minor, conf.MajorVersion(), conf.MinorVersion())) {
    return -1;
  }

  // Whatever would stop the set from going in whole is found before a program is ended.
  if (set.CheckDestinations(folder).fault != kSetOk || !PrepareBackupFolder(folder + kBackupFolder)) return -1;

  if (StopProcess() != 0) return -2;

  // Every file that exists is kept aside first, so a failed replacement can put all of
  // them back.
  std::u16string backupFolder = folder + kBackupFolder + u"\\";
  std::vector<Replaced> replaced;
  bool failed = false;
  for (const std::string& name : set.Names()) {
    std::u16string wide = handset::AnsiToWide(name);
    Replaced r{folder + wide, {}};
    if (handset::GetFileAttributes(r.destination) != handset::kInvalidAttributes) {
      r.backup = backupFolder + wide;
      if (!handset::CopyFile(r.destination, r.backup, false)) {
        failed = true;
        break;
      }
    }
    if (!UpdateFile((updateFolder + wide).c_str(), r.destination.c_str())) {
      failed = true;
      break;
    }
    replaced.push_back(std::move(r));
  }
  if (failed) {
    PutBack(replaced);
    return -3;
  }
  if (!UpdateFile((updateFolder + u"kvcon.inf").c_str(), (folder + u"kvcon.inf").c_str())) {
    PutBack(replaced);
    return -4;
  }
  for (const Replaced& r : replaced)
    if (!r.backup.empty()) handset::DeleteFile(r.backup);
  handset::RemoveDirectory(folder + kBackupFolder);

  UpdateVerUpdateTime(conf);
  return handset::CreateProcess(folder + u"KivCE.exe", u"-UGOK") ? 0 : -4;
}
