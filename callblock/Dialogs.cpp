// The entry editor, the settings dialog and the two-step contact picker.
#include "Dialogs.h"

#include <algorithm>
#include <array>

#include "CCallWarden.h"
#include "CallWardenIds.h"
#include "ContactNumbers.h"
#include "EntryRules.h"
#include "FullScreenDialog.h"
#include "MainWindow.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"
#include "handset/Registry.h"

namespace {

constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Tarvel\\CallWarden";

// The phone kinds ticked in step 1, kept while step 2 runs and when it goes back.
PhoneKinds g_kinds = {true, false, false, false, false, false, false};
// What step 2 asked for: close both steps, or show step 1 again.
bool g_backToTypes = false;

// The start of every dialog here: full screen with its bar and relabelled, and titled from
// the language file. False when that failed and the dialog was ended.
bool StartDialog(handset::WindowHandle dialog, int barId, const char16_t* titleKey, const char16_t* title) {
  CCallWarden& app = CCallWarden::Get();
  return StartDialog(dialog, barId, app.instance, app.table.get(), kCallWardenSection, titleKey, title);
}

std::u16string FieldText(handset::WindowHandle dialog, int id) {
  return handset::GetWindowText(handset::GetDlgItem(dialog, id));
}

// OK of the entry dialog; true when the dialog is to close.
bool ConfirmEntry(handset::WindowHandle dialog) {
  CCallWarden& app = CCallWarden::Get();
  const int position = app.editMode == kModeEdit ? app.editPosition : -1;
  const EntryDecision decision =
      ApplyEntry(app.list, position, FieldText(dialog, ctl::kName), FieldText(dialog, ctl::kNumber));
  switch (decision) {
    case EntryDecision::kInvalid:
      app.Message(u"IDS_MARK_INVALID", u"号段黑名单，必须以字符'*'结尾，字符'*'前的号码长度至少2位且不超过6位。");
      return false;
    case EntryDecision::kExists:
      app.Message(u"IDS_NUMBEREXITING", u"列表中已经存在此号码！");
      return false;
    case EntryDecision::kEmpty:
      app.Message(u"IDS_NOTISNULL", u"姓名、号码不能为空！");
      return false;
    case EntryDecision::kUnchanged:
      return true;
    case EntryDecision::kSaved:
    case EntryDecision::kNotSaved: {
      BlockEntry entry{};
      if (position >= 0) {
        app.list.GetEntry(static_cast<size_t>(position), &entry);
        handset::ListViewSetItemText(app.listView, position, 0, EntryName(entry));
        handset::ListViewSetItemText(app.listView, position, 1, EntryNumber(entry));
      } else {
        app.list.GetEntry(app.list.EntryCount() - 1, &entry);
        AppendRow(EntryName(entry), EntryNumber(entry));
      }
      break;
    }
  }
  // The added entry shows in the list either way; a save that failed is said, not hidden.
  if (decision == EntryDecision::kNotSaved) app.Message(u"IDS_SAVEFAIL", u"黑名单保存失败！");
  return true;
}

intptr_t EntryProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CCallWarden& app = CCallWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kEditBar, u"IDS_ADTITLE", u"添加")) return 1;
      PrepareEntryFields(dialog, ctl::kNumber);
      BlockEntry entry{};
      if (app.editMode == kModeEdit && app.list.GetEntry(static_cast<size_t>(app.editPosition), &entry)) {
        handset::SetDlgItemText(dialog, ctl::kName, EntryName(entry));
        handset::SetDlgItemText(dialog, ctl::kNumber, EntryNumber(entry));
        handset::SetWindowText(dialog, app.Text(u"IDS_MDTITLE", u"Edit"));
      }
      return 1;
    }
    case handset::kWmHotKey:
    case handset::kWmSize:
      return HandleEntryDialogMessage(dialog, message, wParam, lParam) ? 1 : 0;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kOk:
          if (ConfirmEntry(dialog)) handset::EndDialog(dialog, handset::kIdOk);
          return 1;
        case cmd::kCancel:
        case handset::kIdCancel:
          handset::EndDialog(dialog, handset::kIdCancel);
          return 1;
      }
      return 0;
  }
  return 0;
}

uint32_t StoredSettings() {
  handset::RegistryKey key;
  uint32_t value = 0;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kSettingsKey, key) != 0 ||
      key.GetDword(u"Settings", value) != 0) {
    return 0;
  }
  return value;
}

intptr_t SettingsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CCallWarden& app = CCallWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kEditBar, u"IDS_STTITLE", u"设置")) return 1;
      handset::WindowHandle choice = handset::GetDlgItem(dialog, ctl::kChoice);
      for (auto [key, def] : {std::pair{u"IDS_DROPLINE", u"拒绝接听"}, std::pair{u"IDS_IGNORE", u"照常应答"}}) {
        std::u16string text = app.Text(key, def);
        handset::SendMessage(choice, handset::kLbAddString, 0, reinterpret_cast<intptr_t>(text.c_str()));
      }
      handset::SendMessage(choice, handset::kLbSetCurSel, StoredSettings(), 0);
      return 1;
    }
    case handset::kWmSize:
      if (wParam == handset::kSizeMinimized) handset::EndDialog(dialog, handset::kIdCancel);
      return 1;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kOk: {
          auto selected = handset::SendDlgItemMessage(dialog, ctl::kChoice, handset::kLbGetCurSel, 0, 0);
          handset::RegistryKey key;
          if (selected >= 0 &&
              handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kSettingsKey, key) == 0) {
            key.SetDword(u"Settings", static_cast<uint32_t>(selected));
          }
          handset::EndDialog(dialog, handset::kIdOk);
          return 1;
        }
        case cmd::kCancel:
        case handset::kIdCancel:
          handset::EndDialog(dialog, handset::kIdCancel);
          return 1;
      }
      return 0;
  }
  return 0;
}

void SetAllChecks(handset::WindowHandle list, bool invert) {
  for (int i = 0; i < handset::ListViewGetItemCount(list); ++i) {
    handset::ListViewSetCheckState(list, i, invert ? !handset::ListViewGetCheckState(list, i) : true);
  }
}

handset::WindowHandle MakePickList(handset::WindowHandle dialog) {
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kPickList);
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExCheckBoxes | handset::kLvsExFullRowSelect);
  return list;
}

intptr_t TypesProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CCallWarden& app = CCallWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kTypesBar, u"IDS_DLGSELTITLE", u"选择电话类型")) return 1;
      handset::WindowHandle list = MakePickList(dialog);
      handset::Rect client;
      handset::GetClientRect(list, &client);
      handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_LISTSEL_PHONE", u"电话"), client.Width() - 5);
      for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
        handset::ListViewInsertItem(list, static_cast<int>(k), app.Text(kPhoneKindTexts[k].key, kPhoneKindTexts[k].def));
        handset::ListViewSetCheckState(list, static_cast<int>(k), g_kinds[k]);
      }
      handset::ListViewSetItemState(list, 0, handset::kLvisSelected | handset::kLvisFocused,
                                    handset::kLvisSelected | handset::kLvisFocused);
      handset::SetFocus(list);
      return 0;
    }
    case handset::kWmCommand: {
      handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kPickList);
      switch (handset::LowWord(wParam)) {
        case cmd::kSelectAllTypes: SetAllChecks(list, false); return 1;
        case cmd::kInvertTypes: SetAllChecks(list, true); return 1;
        case cmd::kCancelPicker:
        case handset::kIdCancel: handset::EndDialog(dialog, handset::kIdCancel); return 1;
        case cmd::kNext: {
          bool any = false;
          for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
            g_kinds[k] = handset::ListViewGetCheckState(list, static_cast<int>(k));
            any = any || g_kinds[k];
          }
          if (!any) {
            handset::MessageBox(nullptr, app.Text(u"IDS_TELSEL_PROMT", u"请选择电话类型"), app.title,
                                handset::kMbOk | handset::kMbIconWarning | handset::kMbTopmost);
            return 1;
          }
          handset::EndDialog(dialog, cmd::kNext);
          return 1;
        }
      }
      return 0;
    }
  }
  return 0;
}

void FillNumbers(handset::WindowHandle list) {
  ForEachContactNumber(g_kinds, [list](std::u16string_view name, std::u16string_view number) {
    int row = handset::ListViewInsertItem(list, handset::ListViewGetItemCount(list), name);
    if (row >= 0) handset::ListViewSetItemText(list, row, 1, number);
  });
}

void AddTickedNumbers(handset::WindowHandle list) {
  CCallWarden& app = CCallWarden::Get();
  bool added = false;
  for (int i = 0; i < handset::ListViewGetItemCount(list); ++i) {
    if (!handset::ListViewGetCheckState(list, i)) continue;
    if (!AppendPickedEntry(app.list, handset::ListViewGetItemText(list, i, 0), handset::ListViewGetItemText(list, i, 1)))
      continue;
    BlockEntry entry{};
    app.list.GetEntry(app.list.EntryCount() - 1, &entry);
    AppendRow(EntryName(entry), EntryNumber(entry));
    added = true;
  }
  if (added && !app.list.SaveBlackList()) app.Message(u"IDS_SAVEFAIL", u"黑名单保存失败！");
}

intptr_t NumbersProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CCallWarden& app = CCallWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kNumbersBar, u"IDS_DLGCTTITLE", u"选择电话号码")) return 1;
      handset::WindowHandle list = MakePickList(dialog);
      handset::Rect client;
      handset::GetClientRect(list, &client);
      handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_LH_NAME", u"姓名"), client.Width() / 2 - 5);
      handset::ListViewInsertColumn(list, 1, app.Text(u"IDS_LH_NUMBER", u"号码"), client.Width() * 2 / 3 + 5);
      FillNumbers(list);
      handset::ListViewSetItemState(list, 0, handset::kLvisSelected | handset::kLvisFocused,
                                    handset::kLvisSelected | handset::kLvisFocused);
      handset::SetFocus(list);
      return 0;
    }
    case handset::kWmCommand: {
      handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kPickList);
      switch (handset::LowWord(wParam)) {
        case cmd::kSelectAllNumbers: SetAllChecks(list, false); return 1;
        case cmd::kInvertNumbers: SetAllChecks(list, true); return 1;
        case cmd::kBackToTypes:
          g_backToTypes = true;
          handset::EndDialog(dialog, cmd::kBackToTypes);
          return 1;
        case cmd::kCancelNumbers: handset::EndDialog(dialog, handset::kIdCancel); return 1;
        case cmd::kDone:
          AddTickedNumbers(list);
          handset::EndDialog(dialog, handset::kIdOk);
          return 1;
      }
      return 0;
    }
  }
  return 0;
}

}  // namespace

void RunEntryDialog(handset::WindowHandle owner) {
  handset::DialogBox(CCallWarden::Get().instance, res::kEntryDialog, owner, EntryProc);
}

void RunSettingsDialog(handset::WindowHandle owner) {
  handset::DialogBox(CCallWarden::Get().instance, res::kSettingsDialog, owner, SettingsProc);
}

void RunContactPicker(handset::WindowHandle owner) {
  CCallWarden& app = CCallWarden::Get();
  g_kinds = {true, false, false, false, false, false, false};
  for (;;) {
    if (handset::DialogBox(app.instance, res::kTypesDialog, owner, TypesProc) != cmd::kNext) return;
    g_backToTypes = false;
    handset::DialogBox(app.instance, res::kNumbersDialog, owner, NumbersProc);
    if (!g_backToTypes) return;
  }
}
