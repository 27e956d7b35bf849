// The update applier's steps: check the set, end the suite's programs, replace the files
// all or nothing, record the version and date, restart the scanner.
#include "CUpdate.h"

#include <cstdio>
#include <string>
#include <vector>

#include "CKvConf.h"
#include "CUpdateJournal.h"
#include "CUpdateSet.h"
#include "TerminateKivProcess.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Process.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

constexpr size_t kMaxFolder = 254;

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

// The scanner started again after an earlier update was recovered here: with the success
// notice when that update was completed.
void RestartAfterRecovery(const std::u16string& folder, JournalRecovery recovered) {
  if (recovered == JournalRecovery::kNone) return;
  handset::CreateProcess(folder + u"KivCE.exe", recovered == JournalRecovery::kCompleted ? u"-UGOK" : u"");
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
  return CUpdateJournal::RecordVersion(conf.MajorVersion(), conf.MinorVersion()) ? 1 : 0;
}

int32_t CUpdate::UpdateProc() {
  std::u16string folder = handset::GetProgramFolder();
  if (folder.empty() || folder.size() > kMaxFolder) return -1;
  // One applier at a time; an update an earlier one left unfinished is completed or rolled
  // back before anything else, and the scanner it ended comes back even when this run
  // applies nothing.
  std::unique_ptr<handset::NamedMutex> lock = CUpdateJournal::ClaimLock();
  if (!lock) return -1;
  JournalRecovery recovered = CUpdateJournal::Recover(folder);
  auto refuse = [&] {
    RestartAfterRecovery(folder, recovered);
    return -1;
  };
  // An update that could not be rolled back keeps its journal and copies: nothing is
  // applied over it.
  if (recovered == JournalRecovery::kFailed) return refuse();

  std::u16string updateFolder = folder + u"Update\\";
  CKvConf conf;
  if (!conf.Load((updateFolder + u"kvcon.inf").c_str())) return refuse();

  // The set is checked again here: what lies in "Update\" may have changed since the
  // upgrade program fetched it, and nothing unchecked is ever installed.
  uint8_t key[handset::kEd25519PublicKeySize];
  if (!ReadUpdateKey(key)) return refuse();
  CUpdateSet set;
  if (set.CheckSigned(updateFolder, conf, key).fault != kSetOk || set.CheckFiles(updateFolder).fault != kSetOk)
    return refuse();
  unsigned major = 0, minor = 0;
  if (InstalledVersion(folder, major, minor) &&
      !IsNewerVersion(major, minor, conf.MajorVersion(), conf.MinorVersion())) {
    return refuse();
  }

  // Whatever would stop the set from going in whole is found before a program is ended.
  CUpdateJournal journal(folder);
  if (set.CheckDestinations(folder).fault != kSetOk || !journal.Prepare()) return refuse();

  if (StopProcess() != 0) return -2;

  // Every installed file the set replaces is kept and the journal written before the
  // first one is replaced: from then on an end at any point is undone or completed later.
  if (!journal.Begin(set.Names(), conf.MajorVersion(), conf.MinorVersion())) return -3;
  for (size_t i = 0; i < journal.Count(); ++i) {
    if (!UpdateFile(journal.Source(i).c_str(), journal.Destination(i).c_str())) {
      journal.RollBack();
      // kvcon.inf is the last file.
      return i + 1 == journal.Count() ? -4 : -3;
    }
  }
  UpdateVerUpdateTime(conf);
  journal.Finish();
  return handset::CreateProcess(folder + u"KivCE.exe", u"-UGOK") ? 0 : -4;
}
