// The log list window (template 201) and the detail dialog (template 203).
//
// The list shows a window onto the log, newest entry first: a page of entries is read as
// the focus moves past either end of what is shown, and pages beyond kLogShownRows are let
// go at the other end, so a log of any length opens at once and the list holds no more
// than that. Each row keeps the index of its entry in the log as its parameter.
#include "LogViewer.h"

#include "CKivCEApp.h"
#include "HandsetKind.h"
#include "ProgramWindow.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"

namespace {

// The entry of the log a row shows, or -1.
int EntryOf(handset::WindowHandle list, int row) {
  intptr_t param = 0;
  return RowParam(list, row, param) ? static_cast<int>(param) : -1;
}

// Inserts entry `index` of the log as row `row`; false when the entry cannot be read.
bool InsertEntry(handset::WindowHandle list, int row, int index) {
  LogEntry entry{};
  if (!CKivCEApp::Get().log.Read(index, &entry)) return false;
  int at = handset::ListViewInsertItem(list, row, handset::AnsiToWide(entry.date), index);
  if (at < 0) return false;
  handset::ListViewSetItemText(list, at, 1, handset::AnsiToWide(entry.event));
  return true;
}

// Below the last row, up to a page of the entries older than it (the newest entries when
// the list is empty); rows beyond the window go from the top.
void ShowOlder(handset::WindowHandle list) {
  const int rows = handset::ListViewGetItemCount(list);
  const int last = rows > 0 ? EntryOf(list, rows - 1) : CKivCEApp::Get().log.GetCount();
  int added = 0;
  for (int index = last - 1; index >= 0 && added < kLogPageRows && InsertEntry(list, rows + added, index); --index) {
    ++added;
  }
  while (handset::ListViewGetItemCount(list) > kLogShownRows) handset::SendMessage(list, handset::kLvmDeleteItem, 0, 0);
}

// Above the first row, up to a page of the entries newer than it, also those written since
// the list opened; rows beyond the window go from the bottom.
void ShowNewer(handset::WindowHandle list) {
  if (handset::ListViewGetItemCount(list) == 0) return;
  const int first = EntryOf(list, 0);
  const int newest = CKivCEApp::Get().log.GetCount() - 1;
  for (int index = first + 1; index <= newest && index - first <= kLogPageRows && InsertEntry(list, 0, index); ++index) {
  }
  for (int rows = handset::ListViewGetItemCount(list); rows > kLogShownRows; --rows) {
    handset::SendMessage(list, handset::kLvmDeleteItem, static_cast<uintptr_t>(rows - 1), 0);
  }
}

// A key on the list, before the list moves its focus: at either end of what is shown the
// next page comes in first, so the focus moves on to it.
void OnListKey(handset::WindowHandle list, uint16_t key) {
  if (key != handset::kVkDown && key != handset::kVkUp) return;
  const int focused = static_cast<int>(
      handset::SendMessage(list, handset::kLvmGetNextItem, static_cast<uintptr_t>(-1), handset::kLvniFocused));
  if (focused < 0) return;
  if (key == handset::kVkDown && focused == handset::ListViewGetItemCount(list) - 1) ShowOlder(list);
  if (key == handset::kVkUp && focused == 0) ShowNewer(list);
}

bool InitialiseList(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  if (!MakeFullScreen(dialog, app.platformType != kPlatformSmartphone)) return false;
  if (CreateScannerBar(dialog, res::kLogBar) == nullptr) return false;
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kLogList);
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  handset::Rect client;
  handset::GetClientRect(dialog, &client);
  handset::MoveWindow(list, 0, 0, client.Width(), client.Height());
  handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_DATE"), client.Width() / 2);
  handset::ListViewInsertColumn(list, 1, app.Text(u"IDS_EVENT"), client.Width() / 2);
  ShowOlder(list);
  handset::SetWindowText(dialog, app.Text(u"IDS_DLGLOG"));
  return true;
}

intptr_t DetailProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      MakeFullScreen(dialog, false);
      CreateScannerBar(dialog, res::kOkBar);
      RelabelScannerDialog(dialog);
      if (app.selectedLogEntry != -1) {
        LogEntry entry{};
        if (app.log.Read(app.selectedLogEntry, &entry)) {
          std::u16string when = handset::AnsiToWide(entry.date);
          when += u' ';
          when += ShownLogTime(entry.time);
          handset::SetDlgItemText(dialog, ctl::kLogDate, when);
          handset::SetDlgItemText(dialog, ctl::kLogEvent, handset::AnsiToWide(entry.event));
        }
      }
      handset::SetWindowText(dialog, app.Text(u"IDS_DLGLOG"));
      // Only statics: the dialog itself takes the focus, so its soft key is the one pressed.
      handset::SetFocus(dialog);
      return 0;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kOk:
        case handset::kIdOk:
        case handset::kIdCancel:
          handset::EndDialog(dialog, 1);
          return 1;
      }
      return 0;
  }
  return 0;
}

void Clear(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kLogList);
  if (handset::ListViewGetItemCount(list) < 1) return;
  int answer = app.Message(dialog, app.Text(u"IDS_CLEARLOGPROMT"),
                           handset::kMbYesNo | handset::kMbIconInformation);
  if (answer != handset::kIdYes) return;
  handset::SendMessage(list, handset::kLvmDeleteAllItems, 0, 0);
  app.log.Clear();
}

intptr_t LogListProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      if (!InitialiseList(dialog)) handset::DestroyWindow(dialog);
      return 0;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kLogClear:
          Clear(dialog);
          return 1;
        case cmd::kLogDone:
        case handset::kIdOk:
          handset::DestroyWindow(dialog);
          return 1;
      }
      return 0;
    case handset::kWmNotify: {
      auto* header = reinterpret_cast<const handset::NotifyHeader*>(lParam);
      if (header && header->idFrom == static_cast<uintptr_t>(ctl::kLogList) && header->code == handset::kLvnKeyDown) {
        OnListKey(header->from, reinterpret_cast<const handset::ListViewKeyDown*>(lParam)->key);
        return 0;
      }
      if (header && header->idFrom == static_cast<uintptr_t>(ctl::kLogList) &&
          header->code == handset::kLvnItemActivate) {
        int row = static_cast<int>(handset::SendMessage(header->from, handset::kLvmGetNextItem,
                                                        static_cast<uintptr_t>(-1), handset::kLvniSelected));
        if (row >= 0 && EntryOf(header->from, row) >= 0) {
          app.selectedLogEntry = EntryOf(header->from, row);
          handset::DialogBox(app.instance, res::kLogDetailDialog, dialog, DetailProc);
          // The window system may activate another window while the detail closes.
          handset::SetForegroundWindow(dialog);
        }
        return 1;
      }
      return 0;
    }
    case handset::kWmActivate:
      if (handset::LowWord(wParam) != handset::kWaInactive) {
        handset::SetFocus(handset::GetDlgItem(dialog, ctl::kLogList));
      }
      return 0;
  }
  return 0;
}

}  // namespace

// Returns nullptr both when creation fails and when initialisation has already destroyed the
// dialog; otherwise the window is shown here, after its rows are filled.
handset::WindowHandle OpenLogViewer(handset::WindowHandle owner) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle dialog = handset::CreateDialog(app.instance, res::kLogDialog, owner, LogListProc);
  if (dialog && handset::IsWindow(dialog)) {
    handset::ShowWindow(dialog, handset::kSwShow);
    return dialog;
  }
  return nullptr;
}
