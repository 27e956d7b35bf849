// The update server's dialog: the field, the note with the configuration's address, OK's
// check and save.
#include "ServerDialog.h"

#include "CKvConf.h"
#include "FullScreenDialog.h"
#include "LanguageFormat.h"
#include "ServerSetting.h"
#include "UpgradeApp.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

CUpgradeApp& App() { return CUpgradeApp::Get(); }

// The base address of the installed kvcon.inf; empty when it cannot be read.
std::u16string ConfiguredServer() {
  CKvConf conf;
  if (!conf.Load((App().programFolder + u"kvcon.inf").c_str())) return {};
  return h::AnsiToWide(conf.BaseAddress());
}

void Say(h::WindowHandle dialog, UpgradeText text) {
  h::MessageBox(dialog, App().Text(text), App().title, h::kMbOk | h::kMbIconInformation);
}

bool InitServerDialog(h::WindowHandle dialog) {
  CUpgradeApp& app = App();
  {
    h::CriticalSectionLock hold(app.texts.Lock());
    if (!StartDialog(dialog, kServerBar, app.instance, app.texts.Table(), kUpgradeSection,
                     UpgradeText(u"msg_srvt").Key(), UpgradeText(u"msg_srvt").Default())) {
      return false;
    }
  }
  KeepBackForFields(dialog);
  h::SendDlgItemMessage(dialog, kServerField, h::kEmLimitText, kMaxServerUnits, 0);
  h::SetDlgItemText(dialog, kServerField, StoredServer());
  std::u16string format = app.Text(u"msg_srvc");
  h::SetDlgItemText(dialog, kServerNote,
                    FormatLanguageText(format.c_str(), UpgradeText(u"msg_srvc").Default(), {ConfiguredServer()}));
  h::SetFocus(h::GetDlgItem(dialog, kServerField));
  return true;
}

// OK: an empty field removes the setting, a usable address is stored; anything else is
// said and the dialog stays.
void ConfirmServer(h::WindowHandle dialog) {
  std::u16string typed = h::GetWindowText(h::GetDlgItem(dialog, kServerField));
  if (!typed.empty() && !IsUsableServer(typed)) {
    Say(dialog, u"msg_srvb");
    return;
  }
  const std::u16string before = StoredServer();
  if (!StoreServer(typed)) {
    Say(dialog, u"msg_srvs");
    return;
  }
  h::EndDialog(dialog, StoredServer() != before ? h::kIdOk : h::kIdCancel);
}

intptr_t ServerDialogProc(h::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case h::kWmInitDialog:
      if (!InitServerDialog(dialog)) h::EndDialog(dialog, h::kIdCancel);
      return 0;
    case h::kWmHotKey:
    case h::kWmSize:
      return HandleEntryDialogMessage(dialog, message, wParam, lParam) ? 1 : 0;
    case h::kWmCommand: {
      const int command = h::LowWord(wParam);
      if (command == kServerOk) {
        ConfirmServer(dialog);
        return 1;
      }
      if (command == kServerCancel || command == h::kIdCancel) {
        h::EndDialog(dialog, h::kIdCancel);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool RunServerDialog(h::WindowHandle owner) {
  return h::DialogBox(App().instance, kServerDialog, owner, ServerDialogProc) == h::kIdOk;
}
