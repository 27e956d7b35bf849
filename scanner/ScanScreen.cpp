// The virus-scan screen: a modeless full-screen dialog with three owner-drawn rows.
#include "ScanScreen.h"

#include "CKivCEApp.h"
#include "FolderChooser.h"
#include "ScanWindow.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "SettingsDialog.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// Shows a list of three icon rows and starts the action of the one chosen. Digit keys caught by
// ScreenListProc, and row activations and commands handled in ScanScreenProc, all end in
// RunScanScreenRow with a row index. The order of these rows must therefore match the cases there.
// Initialise puts ScreenListProc in front of the list's own procedure, which g_listProcedure keeps
// for the messages passed on. The app object's scanScreen holds the open window's handle.
constexpr IconRow kScreenRows[] = {
    {u"40116", 6},
    {u"40097", 7},
    {u"40098", 8},
};
// Must equal the number of entries in kScreenRows, since filling, drawing and the digit keys go by
// it.
constexpr int kScreenRowCount = 3;

handset::WindowProcedure g_listProcedure = nullptr;

// A digit that names a row runs it on the parent dialog and goes no further; everything else
// reaches the list's own procedure.
intptr_t ScreenListProc(handset::WindowHandle list, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == handset::kWmChar) {
    int row = RowOfDigit(wParam, kScreenRowCount);
    if (row >= 0) {
      RunScanScreenRow(handset::GetParent(list), row);
      return 0;
    }
  }
  return handset::CallWindowProc(g_listProcedure, list, message, wParam, lParam);
}

bool Initialise(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  if (!MakeFullScreen(dialog, false)) return false;
  if (CreateScannerBar(dialog, res::kScanScreenBar) == nullptr) return false;
  handset::SetWindowText(dialog, app.Text(u"40050"));
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kScanScreenList);
  // Without the list there is nothing to fill or to hook, so the screen is given up.
  if (!list) return false;
  handset::Rect client;
  handset::GetClientRect(dialog, &client);
  handset::MoveWindow(list, 0, 0, client.Width(), client.Height());
  FillIconList(list, kScreenRows, kScreenRowCount, u"Name");
  // SetWindowLong returns the procedure it replaces, which ScreenListProc needs to pass messages
  // on.
  g_listProcedure = reinterpret_cast<handset::WindowProcedure>(
      handset::SetWindowLong(list, handset::kGwlWndProc, reinterpret_cast<intptr_t>(&ScreenListProc)));
  return true;
}

intptr_t ScanScreenProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      app.scanScreen = dialog;
      if (!Initialise(dialog)) {
        app.scanScreen = nullptr;
        handset::DestroyWindow(dialog);
      }
      return 0;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        // These numbers are row indexes: the command for settings does the same as activating the
        // third row, index 2.
        case cmd::kScan: RunScanScreenRow(dialog, 0); return 1;
        case cmd::kFolderChooser: RunScanScreenRow(dialog, 1); return 1;
        case cmd::kSettings: RunScanScreenRow(dialog, 2); return 1;
        case cmd::kDone:
        case handset::kIdCancel:
          handset::DestroyWindow(dialog);
          return 1;
      }
      return 0;
    case handset::kWmDrawItem: {
      auto* item = reinterpret_cast<const handset::DrawItemInfo*>(lParam);
      if (item) {
        DrawIconRow(*item, app.screenClass == 1 ? res::kScanScreenBackgroundSmall : res::kScanScreenBackground,
                    kScreenRows, kScreenRowCount);
      }
      return 1;
    }
    case handset::kWmNotify: {
      auto* header = reinterpret_cast<const handset::NotifyHeader*>(lParam);
      // Only an activation in this list counts; other notifications are left unhandled with 0.
      if (header && header->idFrom == static_cast<uintptr_t>(ctl::kScanScreenList) &&
          header->code == handset::kLvnItemActivate) {
        int row = static_cast<int>(handset::SendMessage(header->from, handset::kLvmGetNextItem,
                                                        static_cast<uintptr_t>(-1), handset::kLvniSelected));
        // The row is -1 when nothing is selected, and then no action runs.
        if (row >= 0) RunScanScreenRow(dialog, row);
        return 1;
      }
      return 0;
    }
    case handset::kWmActivate:
      if (handset::LowWord(wParam) != handset::kWaInactive) {
        handset::SetFocus(handset::GetDlgItem(dialog, ctl::kScanScreenList));
      }
      return 0;
    case handset::kWmDestroy:
      if (app.scanScreen == dialog) app.scanScreen = nullptr;
      return 0;
  }
  return 0;
}

}  // namespace

void OpenScanScreen(handset::WindowHandle owner) {
  CKivCEApp& app = CKivCEApp::Get();
  // A handle whose window is gone does not count as open, so a new screen is created in that case.
  if (app.scanScreen && handset::IsWindow(app.scanScreen)) {
    handset::SetForegroundWindow(app.scanScreen);
    return;
  }
  handset::WindowHandle dialog =
      handset::CreateDialog(app.instance, res::kScanScreenDialog, owner, ScanScreenProc);
  // When Initialise fails, the dialog is destroyed before CreateDialog returns, hence the second
  // test.
  if (dialog && handset::IsWindow(dialog)) handset::ShowWindow(dialog, handset::kSwShow);
}

// A row outside 0 to 2 does nothing.
void RunScanScreenRow(handset::WindowHandle screen, int row) {
  switch (row) {
    // An owned window is destroyed with its owner. With the main window as owner, the scan window
    // can outlast this screen; the screen itself is used only when there is no main window.
    case 0: ShowScanWindow(CKivCEApp::Get().mainWindow ? CKivCEApp::Get().mainWindow : screen); break;
    case 1: ShowOrHideFolderChooser(); break;
    case 2: RunSettingsDialog(screen); break;
  }
}
