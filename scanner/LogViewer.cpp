// The log list window (template 201) and the detail dialog (template 203).
#include "LogViewer.h"

#include "CKivCEApp.h"
#include "HandsetKind.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"

namespace {

// Shows the application's log in a modeless two-column list, opens one entry in a modal detail
// dialog, and empties the log on request. OpenLogViewer creates the window, and InitialiseList
// fills it while it is being created; if that fails the window is destroyed before the caller sees
// it. LogListProc passes the activated row to DetailProc through app.selectedLogEntry, using the
// row number directly as the log index, so rows must stay in log order. Clear therefore empties
// the list and the log together.
bool InitialiseList(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  if (!MakeFullScreen(dialog, app.platformType != kPlatformSmartphone)) return false;
  if (CreateScannerBar(dialog, res::kLogBar) == nullptr) return false;
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kLogList);
  // Without this style only the first column of a report list reacts to selection, so a tap on the
  // event text would not pick the row.
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  handset::Rect client;
  handset::GetClientRect(dialog, &client);
  handset::MoveWindow(list, 0, 0, client.Width(), client.Height());
  // Each column gets half the client width by integer division: 240 gives 120 and 120, while 241
  // also gives 120 each and leaves one pixel over.
  handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_DATE", u"日期"), client.Width() / 2);
  handset::ListViewInsertColumn(list, 1, app.Text(u"IDS_EVENT", u"事件"), client.Width() / 2);
  for (int i = 0; i < app.log.GetCount(); ++i) {
    // Read's result is not tested here, so the entry starts value-initialised and its fields are
    // defined even if Read writes nothing.
    LogEntry entry{};
    app.log.Read(i, &entry);
    int row = handset::ListViewInsertItem(list, i, handset::AnsiToWide(entry.date));
    // The event is a subitem and can only be set on a row that exists; a negative row means the
    // insertion failed.
    if (row >= 0) handset::ListViewSetItemText(list, row, 1, handset::AnsiToWide(entry.event));
  }
  handset::SetWindowText(dialog, app.Text(u"IDS_DLGLOG", u"日志"));
  return true;
}

intptr_t DetailProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      MakeFullScreen(dialog, false);
      CreateScannerBar(dialog, res::kOkBar);
      RelabelScannerDialog(dialog);
      // -1 stands for no selection. In that case, or when Read fails, the date and event fields
      // are left as they are and the dialog still opens.
      if (app.selectedLogEntry != -1) {
        LogEntry entry{};
        if (app.log.Read(app.selectedLogEntry, &entry)) {
          std::u16string when = handset::AnsiToWide(entry.date) + u" " + handset::AnsiToWide(entry.time);
          handset::SetDlgItemText(dialog, ctl::kLogDate, when);
          handset::SetDlgItemText(dialog, ctl::kLogEvent, handset::AnsiToWide(entry.event));
        }
      }
      handset::SetWindowText(dialog, app.Text(u"IDS_DLGLOG", u"日志"));
      // Only statics: the dialog itself takes the focus, so its soft key is the one pressed.
      handset::SetFocus(dialog);
      // Returning 0 from the init message tells the dialog manager to leave the focus where it was
      // just set; a nonzero result would move it to the default control.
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

// Asks only when there are rows to delete, and any answer but Yes leaves both the list and the log
// untouched.
void Clear(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kLogList);
  if (handset::ListViewGetItemCount(list) < 1) return;
  int answer = app.Message(dialog, app.Text(u"IDS_CLEARLOGPROMT", u"即将删除所有日志条目，是否继续？"),
                           handset::kMbYesNo | handset::kMbIconInformation);
  if (answer != handset::kIdYes) return;
  handset::SendMessage(list, handset::kLvmDeleteAllItems, 0, 0);
  app.log.Clear();
}

intptr_t LogListProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      // Destroying the dialog inside its own init message is why OpenLogViewer tests the returned
      // handle with IsWindow.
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
      if (header && header->idFrom == static_cast<uintptr_t>(ctl::kLogList) &&
          header->code == handset::kLvnItemActivate) {
        // Starting the search at -1 covers the list from its first item; the result is the
        // selected row, or -1 if there is none.
        int row = static_cast<int>(handset::SendMessage(header->from, handset::kLvmGetNextItem,
                                                        static_cast<uintptr_t>(-1), handset::kLvniSelected));
        if (row >= 0) {
          // The row has to be stored before DialogBox, which runs the whole detail dialog before
          // it returns and whose init handler reads this value.
          app.selectedLogEntry = row;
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
