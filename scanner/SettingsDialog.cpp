// The settings dialog (template 114).
#include "SettingsDialog.h"

#include "CKivCEApp.h"
#include "CManualScan.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "SettingsChoice.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// Shows the stored settings in three lists and, on confirmation, hands the selected indexes to
// ApplySettingsChoice. SettingsProc fills the lists when the dialog opens and reads them back only
// on OK, so cancelling writes nothing. The order of these arrays matters: an entry's index is the
// value that gets stored, so moving a text changes the meaning of saved settings.
constexpr ScannerText kActions[] = {u"IDS_CLEAN", u"IDS_DELETE", u"IDS_IGNORE"};
constexpr ScannerText kFileTypes[] = {u"IDS_ALLFILE", u"IDS_EXEFILE"};
constexpr ScannerText kLogSizes[] = {u"IDS_LOGSIZE1", u"IDS_LOGSIZE2", u"IDS_LOGSIZE3"};

template <size_t N>
void Fill(handset::WindowHandle dialog, int id, const ScannerText (&entries)[N], int selection) {
  CKivCEApp& app = CKivCEApp::Get();
  for (const ScannerText& e : entries) {
    // The local string keeps the pointer valid until the send returns.
    std::u16string text = app.Text(e);
    handset::SendDlgItemMessage(dialog, id, handset::kLbAddString, 0, reinterpret_cast<intptr_t>(text.c_str()));
  }
  // kNoSelection becomes (uintptr_t)-1, which a list box takes as a request to clear the
  // selection.
  handset::SendDlgItemMessage(dialog, id, handset::kLbSetCurSel, static_cast<uintptr_t>(selection), 0);
}

int Selected(handset::WindowHandle dialog, int id) {
  intptr_t s = handset::SendDlgItemMessage(dialog, id, handset::kLbGetCurSel, 0, 0);
  // A list box without a selection answers with a negative error value; mapping it to kNoSelection
  // keeps the stored setting unchanged.
  return s < 0 ? kNoSelection : static_cast<int>(s);
}

intptr_t SettingsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      MakeFullScreen(dialog, true);
      // Without its bar the dialog ends with -1, which RunSettingsDialog reports as not confirmed.
      if (CreateScannerBar(dialog, res::kSettingsBar) == nullptr) {
        handset::EndDialog(dialog, -1);
        return 1;
      }
      RelabelScannerDialog(dialog);
      handset::SetWindowText(dialog, app.Text(u"40098"));
      Fill(dialog, ctl::kActionList, kActions, SelectionOf(app.config.GetKillType(), kActionEntries));
      Fill(dialog, ctl::kFileTypeList, kFileTypes, SelectionOf(app.config.GetFileType(), kFileTypeEntries));
      // The log size shown is the one in effect, also before the setting was ever chosen.
      Fill(dialog, ctl::kLogSizeList, kLogSizes, LogSizeEntryOf(app.config.GetLogSize()));
      return 1;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kSettingsOk:
        case handset::kIdOk: {
          SettingsChoice choice;
          choice.fileType = Selected(dialog, ctl::kFileTypeList);
          choice.action = Selected(dialog, ctl::kActionList);
          choice.logSize = Selected(dialog, ctl::kLogSizeList);
          // The context pointer is null when there is no scan; the settings and the log limit are
          // then changed all the same.
          ApplySettingsChoice(choice, app.config, app.scan ? &app.scan->Context() : nullptr, app.log);
          handset::EndDialog(dialog, 1);
          return 1;
        }
        case cmd::kSettingsCancel:
        case handset::kIdCancel:
          handset::EndDialog(dialog, 0);
          return 1;
      }
      return 0;
  }
  // Zero tells the dialog manager that the message was not handled, so its default processing
  // runs.
  return 0;
}

}  // namespace

bool RunSettingsDialog(handset::WindowHandle owner) {
  CKivCEApp& app = CKivCEApp::Get();
  // Only 1 counts as confirmed; the 0 of a cancel and the -1 of a missing bar both give false.
  bool confirmed = handset::DialogBox(app.instance, res::kSettingsDialog, owner, SettingsProc) == 1;
  // The window system may activate another window while the dialog closes.
  if (owner && handset::IsWindow(owner)) handset::SetForegroundWindow(owner);
  return confirmed;
}
