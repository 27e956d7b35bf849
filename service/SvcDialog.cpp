// The service's dialog: initialisation, its procedure, commands and soft key.
#include "SvcDialog.h"

#include <string>

#include "CMuiMenuBar.h"
#include "CTrayIcon.h"
#include "CardScanJob.h"
#include "FileMonitor.h"
#include "PlatformType.h"
#include "Relabel.h"
#include "ScanSinks.h"
#include "ServiceModule.h"
#include "SvcTray.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"
#include "handset/Process.h"
#include "handset/Shell.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

// The notification that commands 10 and 11 ask the shell to remove.
constexpr h::Guid kAlertClass{0xCA777AF7, 0x3CDE, 0x4C15, {0xA7, 0xCD, 0x81, 0xF6, 0x29, 0xAB, 0xA6, 0xB8}};

// Runs inside CreateDialog, before m.dialog is set, so it works with the handle it is given. A
// missing soft-key bar is only traced and the set-up goes on; a failed InitDialog ends it early,
// leaving the control handles unset, the texts unchanged and the list without columns.
void OnInitDialog(h::WindowHandle dialog) {
  ServiceModule& m = Module();
  Trace("OnInitDialog SvcDialog\r\n");
  CMuiMenuBar menuBar(m.language.get());
  h::SoftKeyBarInfo bar;
  bar.owner = dialog;
  bar.flags = h::kShcmbfHidden;
  bar.barId = kSvcBarId;
  bar.instance = m.instance;
  m.menuBar = menuBar.Create(&bar, kServiceSection);
  if (m.menuBar == nullptr) {
    Trace("Create MenuBar failed\n");
    Trace("SvcDialog CreateMenuBar() Failed!\r\n");
  } else {
    h::ShowWindow(m.menuBar, h::kSwHide);
  }
  h::InitDialogInfo init;
  init.dialog = dialog;
  init.flags = h::kShidifSizeDlg | (m.platformType == kPlatformPocketPc ? h::kShidifDoneButton : 0);
  if (!h::InitDialog(init)) {
    Trace("SvcDialog SHInitDialog() fail\r\n");
    return;
  }
  Trace("SvcDialog SHInitDialog() called\r\n");
  h::SetWindowText(dialog, m.title);
  m.filesControl = h::GetDlgItem(dialog, kFilesCount);
  m.virusesControl = h::GetDlgItem(dialog, kVirusesCount);
  m.statusControl = h::GetDlgItem(dialog, kStatusLine);
  m.listControl = h::GetDlgItem(dialog, kResultList);
  m.doneControl = h::GetDlgItem(dialog, h::kIdOk);
  RelabelDialog(dialog, kServiceSection, m.language.get());

  h::SendMessage(m.listControl, h::kLvmSetExtendedStyle, 0, h::kLvsExFullRowSelect);
  h::Rect client, window, r;
  h::GetClientRect(dialog, &client);
  h::GetWindowRect(dialog, &window);
  const int w = client.Width();
  // GetWindowRect gives screen coordinates, so the dialog's own corner is subtracted: a line at
  // top 90 in a dialog at top 26 gets 64.
  if (m.statusControl != nullptr && h::GetWindowRect(m.statusControl, &r))
    h::MoveWindow(m.statusControl, r.left - window.left, r.top - window.top, w, r.Height());
  if (m.listControl != nullptr && h::GetWindowRect(m.listControl, &r)) {
    const int top = r.top - window.top;
    const int gap = m.platformType == kPlatformPocketPc ? 27 : 21;
    // The list takes what is left below its top, less the gap. With a client height of 268, a top
    // of 90 and a gap of 27 it becomes 151 high; a negative rest counts as 0.
    const int height = client.Height() - gap - top;
    h::MoveWindow(m.listControl, 1, top, w - 2, height > 0 ? height : 0);
  }
  // The columns are wider together than the list: a client width of 240 gives 108, 160 and 160, or
  // 428 in all, so the user scrolls sideways to see the result.
  h::ListViewInsertColumn(m.listControl, 0, ServiceText(u"IDS_VIRUSNAME"), w / 3 + 28);
  h::ListViewInsertColumn(m.listControl, 1, ServiceText(u"IDS_FILENAME"), 2 * w / 3);
  h::ListViewInsertColumn(m.listControl, 2, ServiceText(u"IDS_SCANRET"), 2 * w / 3);
  Trace("SvcDialog SHInitDialog() Succeeded\r\n");
}

// The worker has to end before the handles are dropped, because its sink reads them from the
// module for each record. Resetting the job also tells an OnSoftKey that is still waiting for its
// answer that its scan is gone.
void OnDestroy() {
  ServiceModule& m = Module();
  if (m.cardJob) {
    // The worker's sink sends to this thread's controls: the wait serves those sends.
    m.cardJob->StopAndWait();
    m.cardJob.reset();
  }
  // The controls go with the dialog; their remembered handles are dropped.
  m.filesControl = m.virusesControl = m.statusControl = m.listControl = m.doneControl = nullptr;
  // From here on SetSoftKeyLabel does nothing.
  m.menuBar = nullptr;
}

// The file name is appended directly, so the product folder has to end with its separator. Without
// a product folder nothing is started and no message appears.
void StartProgram(const char16_t* file, KivSvcText failure) {
  std::u16string folder;
  if (!ProductFolder(folder)) return;
  if (!h::CreateProcess(folder + file, u"")) {
    h::MessageBox(Module().dialog, ServiceText(failure), TitleText(), h::kMbOk | h::kMbTopmost);
  }
}

// The key has two roles. While a scan runs it asks whether to stop; once the scan has stopped or
// its databases failed to load, it hides the dialog and its bar. Without a card job it does
// nothing.
void OnSoftKey(h::WindowHandle dialog) {
  ServiceModule& m = Module();
  CardScanJob* card = m.cardJob.get();
  if (card == nullptr) return;
  if (card->job.IsStopped() || card->databaseFailed) {
    h::ShowWindow(dialog, h::kSwHide);
    if (m.menuBar != nullptr) h::ShowWindow(m.menuBar, h::kSwHide);
    // The next scan starts with the stop label again, in place of the exit label.
    SetSoftKeyLabel(ServiceText(u"40009"));
    return;
  }
  // The scan rests while the question is open; the answer then either stops or resumes it.
  card->job.Pause();
  int answer = h::MessageBox(nullptr, ServiceText(u"IDS_STOPSCAN"), TitleText(),
                             h::kMbYesNo | h::kMbIconInformation | h::kMbTopmost);
  // Only the pointers are compared: OnDestroy may have freed the job while the message box ran its
  // loop, so card must not be dereferenced before this check.
  if (m.cardJob.get() != card) return;  // the dialog went meanwhile
  if (answer == h::kIdYes) {
    card->job.Stop();
    // Sent to a dialog of the same thread, so the summary is in place before the label changes.
    h::SendMessage(dialog, kShowSummaryMessage);
    SetSoftKeyLabel(ServiceText(u"IDS_EXIT"));
  } else {
    card->job.Resume();
    // A scan that ended while the question was open had its end message taken by the
    // message box's loop: its summary is shown now.
    if (card->job.IsStopped() && !card->databaseFailed) h::SendMessage(dialog, kShowSummaryMessage);
  }
}

// The programs the tray menu starts, with the text shown when one cannot be started.
struct TrayProgram {
  int command;
  const char16_t* file;
  KivSvcText failure;
};
// OnCommand searches this table before its switch, so another program needs only a row here and an
// entry in the tray menu.
constexpr TrayProgram kTrayPrograms[] = {
    {kStartScannerCommand, u"KivCE.exe", u"IDS_STARTUPMAIN_FAIL"},
    {kStartUpgradeCommand, u"upgrade.exe", u"IDS_STARTUPUPGRADE_FAIL"},
    {kStartSmsCommand, u"SmsWarden.exe", u"IDS_STARTUPSMS_FAIL"},
    {kStartTaskViewCommand, u"tskvw.exe", u"IDS_STARTUPPROCESS_FAIL"},
    {kStartCallCommand, u"CallWarden.exe", u"IDS_STARTUPCALL_FAIL"},
};

void OnCommand(h::WindowHandle dialog, int command) {
  for (const TrayProgram& program : kTrayPrograms) {
    if (program.command == command) {
      StartProgram(program.file, program.failure);
      return;
    }
  }
  switch (command) {
    // The dialog's own OK button and the soft key share one path.
    case h::kIdOk:
    case kSoftKeyCommand:
      OnSoftKey(dialog);
      break;
    case kAlertOkCommand:
    case kAlertCloseCommand:
      h::ShellNotificationRemove(&kAlertClass, 0);
      break;
    case kRealTimeScanCommand:
      SwitchOption(true);
      break;
    case kCardScanCommand:
      SwitchOption(false);
      break;
  }
}

// The counters live in the module and not in the job, so the summary can be shown even when the
// job is gone; hash damage is then not mentioned.
void ShowSummary() {
  ServiceModule& m = Module();
  const bool hashDamaged = m.cardJob != nullptr && m.cardJob->job.HashState() == ScanJob::HashDatabase::kDamaged;
  SetControlText(m.statusControl, CardSummaryText(m.cardStats.scanned.load(), m.cardStats.found.load(), hashDamaged));
}

}  // namespace

intptr_t SvcDialogProc(h::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case h::kWmInitDialog:
      OnInitDialog(dialog);
      return 0;
    case h::kWmCommand:
      OnCommand(dialog, static_cast<int>(h::LowWord(wParam)));
      return 1;
    case h::kWmActivate:
      // Activation puts the focus on the result list, so the keys scroll it at once; losing
      // activation changes nothing.
      if (h::LowWord(wParam) != h::kWaInactive) h::SetFocus(Module().listControl);
      return 0;
    case h::kWmDestroy:
      OnDestroy();
      return 0;
    case h::kWmFileChangeInfo: {
      auto* info = reinterpret_cast<const h::FileChangeInfo*>(lParam);
      OnFileChange(dialog, info);
      // The notification belongs to this handler and is freed right after OnFileChange, which
      // therefore must not keep the pointer.
      h::ShellChangeNotifyFree(info);
      return 1;
    }
    case CTrayIcon::kCallbackMessage:
      // For the tray icon, lParam carries the mouse message and wParam the icon's id. The menu
      // opens at the top left corner of the input panel's button, and not at all when that window
      // is not found.
      if (static_cast<uint32_t>(lParam) == h::kWmLButtonDown && wParam == CTrayIcon::kIconId) {
        h::WindowHandle sip = h::FindWindow(u"MS_SIPBUTTON", u"");
        h::Rect r;
        if (sip != nullptr && h::GetWindowRect(sip, &r)) ShowTrayMenu(dialog, r.left, r.top);
      }
      return 1;
    case kShowSummaryMessage:
      ShowSummary();
      return 1;
    case h::kWmTimer:
      // Other timer ids are ignored.
      if (wParam == kSubscribeAgainTimer) SubscribeAgain(dialog);
      return 1;
  }
  return 0;
}

// The dialog has no owner window and starts hidden. OnInitDialog has already run when CreateDialog
// returns, so a failure traced there does not by itself make this function return false.
bool CreateSvcDialog() {
  ServiceModule& m = Module();
  Trace("SvcDialog will be Created\r\n");
  m.dialog = h::CreateDialog(m.instance, kSvcDialogId, nullptr, SvcDialogProc);
  if (m.dialog == nullptr) {
    Trace("Create SvcDialog fail\r\n");
    return false;
  }
  Trace("Create SvcDialog succeed\r\n");
  h::ShowWindow(m.dialog, h::kSwHide);
  return true;
}

// Does nothing when there is no dialog, so a second call is harmless. DestroyWindow runs OnDestroy
// before it returns, and m.dialog keeps its value until then, while the worker may still be
// finishing its last record.
void DestroySvcDialog() {
  ServiceModule& m = Module();
  if (m.dialog == nullptr) return;
  h::WindowHandle dialog = m.dialog;
  h::DestroyWindow(dialog);
  m.dialog = nullptr;
}
