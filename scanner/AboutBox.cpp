// The about box (template 1009).
#include "AboutBox.h"

#include "AboutInfo.h"
#include "CKivCEApp.h"
#include "HandsetKind.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"

namespace {

// Creates the about box as a dialog that outlives the call and handles its messages. OpenAboutBox
// returns the window, while AboutProc fills it in during creation and later destroys it on a
// closing command. A failed set-up destroys the dialog inside its own creation, so the opener
// checks for that.
intptr_t AboutProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      bool pocket = app.platformType == kPlatformPocketPc;
      // The bar is tried only once full screen has succeeded; either failure ends the dialog.
      if (!MakeFullScreen(dialog, true) ||
          CreateScannerBar(dialog, res::kOkBar, pocket ? handset::kShcmbfEmptyBar : 0) == nullptr) {
        handset::DestroyWindow(dialog);
        return 0;
      }
      RelabelScannerDialog(dialog);
      handset::SetWindowText(dialog, app.Text(u"1001"));
      AboutInfo info = ReadAboutInfo();
      // A missing value leaves the static with its template text.
      if (info.version) handset::SetDlgItemText(dialog, ctl::kAboutVersion, *info.version);
      if (info.updateTime) handset::SetDlgItemText(dialog, ctl::kAboutUpdateTime, *info.updateTime);
      // Only statics: the dialog itself takes the focus, so its soft key is the one pressed.
      handset::SetFocus(dialog);
      return 0;
    }
    case handset::kWmActivate:
      // The low word alone holds the activation state.
      if (handset::LowWord(wParam) != handset::kWaInactive) handset::SetFocus(dialog);
      return 0;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case handset::kIdOk:
        case cmd::kOk:
        case cmd::kSettingsOk:
        case cmd::kSettingsCancel:
          handset::DestroyWindow(dialog);
          return 1;
      }
      return 0;
  }
  return 0;
}

}  // namespace

handset::WindowHandle OpenAboutBox(handset::WindowHandle owner) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle dialog = handset::CreateDialog(app.instance, res::kAboutDialog, owner, AboutProc);
  // A handle can be non-null yet name a dialog already destroyed in kWmInitDialog, hence IsWindow.
  if (dialog && handset::IsWindow(dialog)) {
    handset::ShowWindow(dialog, handset::kSwShow);
    return dialog;
  }
  return nullptr;
}
