// The real-time file monitor of the service.
#include "FileMonitor.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

#include "CQuarantine.h"
#include "CardScanJob.h"
#include "KillAction.h"
#include "RestoredFiles.h"
#include "ScanJob.h"
#include "ScanSettings.h"
#include "ScanTarget.h"
#include "ScanSinks.h"
#include "ServiceModule.h"
#include "SvcTray.h"
#include "handset/Controls.h"
#include "handset/FileStore.h"
#include "handset/Menu.h"
#include "handset/Time.h"

namespace {

// Paths from the shell are cut to 255 characters before they are scanned.
constexpr size_t kPathUnits = 256;
// How far before the last complete moment a look through the folders goes: a file
// system's clock may lag the host's, or count in whole seconds.
constexpr uint64_t kClockMargin = 2 * 10000000ull;

// Turns the shell's file events into scans. A registered dialog receives the events, and
// OnFileChange either scans a single file at once on the calling thread or shows the dialog and
// starts the card scan on its worker. The file monitor and the card scan have separate contexts,
// counts and sinks in the service module, so neither overwrites the other's.
void CopyPath(const char16_t* from, char16_t (&to)[kPathUnits]) {
  size_t n = 0;
  for (; n + 1 < kPathUnits && from[n] != 0; ++n) to[n] = from[n];
  to[n] = 0;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

void ShowDialogForCard(handset::WindowHandle dialog) {
  handset::Rect r;
  handset::GetWindowRect(dialog, &r);
  handset::SetWindowPos(dialog, handset::kHwndTopmost, r.left, r.top, r.Width(), r.Height(), handset::kSwpShowWindow);
  handset::SetForegroundWindow(dialog);
  ServiceModule& m = Module();
  // The bar is a window of its own here; the focus goes to the dialog it belongs to, whose
  // soft keys are then the bar's.
  if (m.menuBar != nullptr) handset::ShowWindow(m.menuBar, handset::kSwShow);
  handset::SetFocus(m.listControl != nullptr ? m.listControl : dialog);
  handset::SendMessage(m.listControl, handset::kLvmDeleteAllItems);
  ResetCardScan();
}

// No subscription: the tray shows protection off and the dialog's timer tries again.
void SetBlind(handset::WindowHandle dialog) {
  ServiceModule& m = Module();
  if (!m.monitorBlind) {
    m.monitorBlind = true;
    ShowTraySlot();
  }
  if (dialog != nullptr) handset::SetTimer(dialog, kSubscribeAgainTimer, kSubscribeAgainMs);
}

}  // namespace

bool RegisterFileChanges(handset::WindowHandle dialog) {
  if (dialog == nullptr || Module().dialog == nullptr) return false;
  Trace("FsChange Register Succeed\r\n");
  char line[48];
  std::snprintf(line, sizeof line, "hwnd=%d\r\n", static_cast<int>(reinterpret_cast<intptr_t>(dialog)));
  Trace(line);
  handset::FileChangeNotifyEntry entry;  // every event, the whole store
  // What changes from now on is the monitor's, also when it can subscribe only later.
  Module().monitorCaughtUp = handset::GetSystemTimeAsFileTime();
  if (handset::ShellChangeNotifyRegister(dialog, &entry)) return true;
  Trace("FsChange Register fail!\r\n");
  SetBlind(dialog);
  return false;
}

bool SubscribeAgain(handset::WindowHandle dialog) {
  ServiceModule& m = Module();
  handset::FileChangeNotifyEntry entry;
  if (dialog == nullptr || !handset::ShellChangeNotifyRegister(dialog, &entry)) {
    Trace("FsChange Register again fail!\r\n");
    SetBlind(dialog);
    return false;
  }
  Trace("FsChange Register again Succeed\r\n");
  handset::KillTimer(dialog, kSubscribeAgainTimer);
  // What changed while there was no subscription reached nobody: it is looked for now,
  // before the tray shows protection on again.
  CatchUpFileChanges();
  if (m.monitorBlind) {
    m.monitorBlind = false;
    ShowTraySlot();
  }
  return true;
}

bool DeregisterFileChanges(handset::WindowHandle dialog) {
  if (dialog == nullptr) return false;
  return handset::ShellChangeNotifyDeregister(dialog);
}

void OnFileChange(handset::WindowHandle dialog, const handset::FileChangeInfo* info) {
  if (info == nullptr) return;
  char16_t path[kPathUnits];
  // A file is scanned when it was created and each time it was written again.
  const bool written = info->eventId == handset::kShcneCreate || info->eventId == handset::kShcneUpdateItem;
  if (written && info->item1 != nullptr && OptionOn(kRealTimeScanOption)) {
    CopyPath(info->item1, path);
    // Each trace line is a write of the trace file: scanning it, which may trace a line
    // itself, would never end.
    if (!Contains(path, u"\\Temp") && !Module().trace.IsFile(path)) ScanOneFile(path);
  } else if (info->eventId == handset::kShcneRenameItem && info->item1 != nullptr && info->item2 != nullptr &&
             OptionOn(kRealTimeScanOption)) {
    CopyPath(info->item2, path);
    // Only a temporary file put into place under its real name is scanned.
    if (Contains(info->item1, u"\\Temp") && Contains(info->item1, u".tmp")) ScanOneFile(path);
  } else if (info->eventId == handset::kShcneDriveAdd && info->item1 != nullptr && OptionOn(kCardScanOption)) {
    ShowDialogForCard(dialog);
    StartCardScan(info->item1);
  } else if (info->eventId == handset::kShcneUpdateDir) {
    Trace("FsChange changes lost, look again\r\n");
    CatchUpFileChanges();
  } else if (info->eventId == handset::kShcneSubscriptionEnded) {
    Trace("FsChange subscription ended\r\n");
    SubscribeAgain(dialog);
  }
}

void ReadMonitorContext(ScanContext& context) {
  ServiceModule& m = Module();
  uint32_t killType = 0;
  if (ReadScannerSetting(u"KillType", killType))
    context.action = KillAction::FromKillType(static_cast<int32_t>(killType));
  ReadArchiveSettings(context.archives);
  context.sink = &m.monitorSink;
  context.stats = &m.monitorStats;
}

namespace {

// A job with the monitor's context and both databases loaded afresh; null when they could
// not be loaded.
std::unique_ptr<ScanJob> MonitorJob() {
  ServiceModule& m = Module();
  auto job = std::make_unique<ScanJob>();
  m.monitorStats.Clear();
  ReadMonitorContext(m.monitorContext);
  m.monitorContext.executablesOnly = 0;
  job->SetContext(&m.monitorContext);
  std::u16string folder;
  if (!ProductFolder(folder) || !job->LoadDatabases(folder)) return nullptr;
  // What it cleans or deletes goes into the product folder's quarantine.
  m.monitorQuarantine = std::make_unique<CQuarantine>(folder);
  m.monitorContext.quarantine = m.monitorQuarantine.get();
  // The monitor has no window of its own: a damaged hash file goes to the trace.
  if (job->HashState() == ScanJob::HashDatabase::kDamaged) Trace("FsChange hash database damaged\r\n");
  return job;
}

}  // namespace

bool ScanOneFile(const char16_t* path) {
  // A file the user just put back from the quarantine is the user's choice.
  if (IsJustRestored(path)) {
    Trace("FsChange restored file left alone\r\n");
    return true;
  }
  std::unique_ptr<ScanJob> job = MonitorJob();
  if (!job) return false;
  job->ScanObject(path, ScanTarget::kFile, 0);
  return true;
}

bool CatchUpFileChanges() {
  ServiceModule& m = Module();
  const uint64_t start = handset::GetSystemTimeAsFileTime();
  if (OptionOn(kRealTimeScanOption)) {
    std::unique_ptr<ScanJob> job = MonitorJob();
    if (!job) return false;
    ScanChangedFiles(*job, m.monitoredFolder, m.monitorCaughtUp > kClockMargin ? m.monitorCaughtUp - kClockMargin : 0);
  }
  m.monitorCaughtUp = start;
  return true;
}

void ScanChangedFiles(ScanJob& job, std::u16string_view folder, uint64_t since) {
  std::u16string pattern(folder);
  pattern += u"\\*.*";
  if (pattern.size() >= handset::kMaxPath) return;
  handset::FindData entry;
  std::unique_ptr<handset::FileFinder> finder = handset::FileFinder::First(pattern, entry, handset::FindDetail::kFull);
  if (!finder) return;
  // The folders below are looked through once this one's listing is closed, so that no
  // more than one listing is open at a time.
  std::vector<std::u16string> folders;
  do {
    constexpr uint32_t kLeftOut = handset::kAttrReparsePoint | handset::kAttrDevice | handset::kAttrTemporary;
    if ((entry.attributes & kLeftOut) != 0) continue;
    std::u16string child(folder);
    child += u'\\';
    child += entry.name;
    // The monitor's rule for new files: nothing whose path holds "\Temp".
    if (child.size() >= handset::kMaxPath || Contains(child, u"\\Temp")) continue;
    if ((entry.attributes & handset::kAttrDirectory) != 0) {
      folders.push_back(std::move(child));
    } else if (entry.changeTime >= since && !IsJustRestored(child)) {
      job.ScanObject(child, ScanTarget::kFile, 0);
    }
  } while (finder->Next(entry));
  finder.reset();
  for (const std::u16string& below : folders) ScanChangedFiles(job, below, since);
}
