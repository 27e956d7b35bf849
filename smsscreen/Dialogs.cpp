// The entry editor, the settings dialog writing "Act", and the two-step contact picker.
#include "Dialogs.h"

#include <array>

#include "CSmsWarden.h"
#include "ContactNumbers.h"
#include "FilterEntryRules.h"
#include "FullScreenDialog.h"
#include "MainWindow.h"
#include "SmsWardenIds.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"

namespace {

// The kinds ticked in step 1, kept while step 2 runs and when it goes back to step 1.
PhoneKinds g_kinds{};
bool g_backToTypes = false;
// The pickers' lists, one per open step.
CheckListView g_typesList;
CheckListView g_numbersList;

// The start of every dialog here: full screen with its bar and relabelled, and titled from
// the language file. False when that failed and the dialog was ended.
bool StartDialog(handset::WindowHandle dialog, int barId, const char16_t* titleKey, const char16_t* title) {
  CSmsWarden& app = CSmsWarden::Get();
  return StartDialog(dialog, barId, app.instance, app.table.get(), kSmsWardenSection, titleKey, title);
}

std::u16string FieldText(handset::WindowHandle dialog, int id) {
  return handset::GetWindowText(handset::GetDlgItem(dialog, id));
}

// OK of the entry dialog; true when the dialog is to close.
bool ConfirmEntry(handset::WindowHandle dialog) {
  CSmsWarden& app = CSmsWarden::Get();
  const int position = app.editMode == EditorMode::kEdit ? app.editPosition : -1;
  switch (ApplyFilterEntry(app.list, position, FieldText(dialog, ctl::kName), FieldText(dialog, ctl::kNumber))) {
    case FilterEntryDecision::kEmpty:
      app.Message(u"IDS_NOTISNULL", u"Name and number must be entered!");
      return false;
    case FilterEntryDecision::kExists:
      app.Message(u"IDS_NUMBEREXITING", u"Number already exists!");
      return false;
    case FilterEntryDecision::kSaved: {
      FilterEntry entry{};
      if (position >= 0) {
        app.list.GetEntry(static_cast<size_t>(position), &entry);
        handset::ListViewSetItemText(app.listView.Window(), position, 0, EntryName(entry));
        handset::ListViewSetItemText(app.listView.Window(), position, 1, EntryNumber(entry));
      } else {
        app.list.GetEntry(app.list.EntryCount() - 1, &entry);
        AppendRow(entry);
      }
      return true;
    }
    case FilterEntryDecision::kNotSaved:
      // An added entry shows in the list; that it is not on the handset is said, not hidden.
      if (position < 0) {
        FilterEntry entry{};
        app.list.GetEntry(app.list.EntryCount() - 1, &entry);
        AppendRow(entry);
        app.Message(u"IDS_SAVEFAIL", u"The filter list could not be saved!");
      }
      return true;
  }
  return true;
}

intptr_t EntryProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CSmsWarden& app = CSmsWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kEditBar, u"IDS_ADTITLE", u"Add")) return 1;
      PrepareEntryFields(dialog, ctl::kNumber);
      FilterEntry entry{};
      if (app.editMode == EditorMode::kEdit && app.list.GetEntry(static_cast<size_t>(app.editPosition), &entry)) {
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

// "Act" from the key opened at start; 0 when it is not open, missing or of another type.
uint32_t StoredAct() {
  CSmsWarden& app = CSmsWarden::Get();
  uint32_t act = 0;
  if (!app.settings.key.IsOpen() || app.settings.key.GetDword(u"Act", act) != 0) return 0;
  return act;
}

intptr_t SettingsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  CSmsWarden& app = CSmsWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kEditBar, u"IDS_STTITLE", u"Settings")) return 1;
      handset::WindowHandle choice = handset::GetDlgItem(dialog, ctl::kChoice);
      // The item number is the action's value.
      for (auto [key, def] : {std::pair{u"IDS_TRANSFER", u"Send to Spam folder"}, std::pair{u"IDS_DELETE", u"Delete"},
                              std::pair{u"IDS_IGNORE", u"Deliver normally"}}) {
        std::u16string text = app.Text(key, def);
        handset::SendMessage(choice, handset::kLbAddString, 0, reinterpret_cast<intptr_t>(text.c_str()));
      }
      handset::SendMessage(choice, handset::kLbSetCurSel, StoredAct(), 0);
      return 1;
    }
    case handset::kWmSize:
      if (wParam == handset::kSizeMinimized) handset::EndDialog(dialog, handset::kIdCancel);
      return 1;
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kOk: {
          auto selected = handset::SendDlgItemMessage(dialog, ctl::kChoice, handset::kLbGetCurSel, 0, 0);
          if (selected >= 0 && app.settings.key.IsOpen()) {
            app.settings.key.SetDword(u"Act", static_cast<uint32_t>(selected));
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

void TickAll(CheckListView& list, bool invert) {
  for (int i = 0; i < list.RowCount(); ++i) list.Tick(i, invert ? !list.IsTicked(i) : true);
}

handset::Rect ClientArea(handset::WindowHandle dialog) {
  handset::Rect area;
  handset::GetClientRect(dialog, &area);
  return area;
}

intptr_t TypesProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  CSmsWarden& app = CSmsWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kTypesBar, u"IDS_DLGSELTITLE", u"select phone type")) return 1;
      handset::Rect area = ClientArea(dialog);
      if (!g_typesList.Create(dialog, area, ctl::kTypesList, app.instance)) return 1;
      g_typesList.AddColumn(0, app.Text(u"IDS_LISTSEL_PHONE", u"电话"), area.Width() - 5);
      for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
        handset::ListViewInsertItem(g_typesList.Window(), static_cast<int>(k),
                                    app.Text(kPhoneKindTexts[k].key, kPhoneKindTexts[k].def));
        g_typesList.Tick(static_cast<int>(k), g_kinds[k]);
      }
      handset::ListViewSetItemState(g_typesList.Window(), 0, handset::kLvisSelected | handset::kLvisFocused,
                                    handset::kLvisSelected | handset::kLvisFocused);
      handset::SetFocus(g_typesList.Window());
      return 0;
    }
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kSelectAllTypes: TickAll(g_typesList, false); return 1;
        case cmd::kInvertTypes: TickAll(g_typesList, true); return 1;
        case cmd::kCancelPicker:
        case handset::kIdCancel: handset::EndDialog(dialog, handset::kIdCancel); return 1;
        case cmd::kNext: {
          bool any = false;
          for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
            g_kinds[k] = g_typesList.IsTicked(static_cast<int>(k));
            any = any || g_kinds[k];
          }
          if (!any) {
            handset::MessageBox(dialog, app.Text(u"IDS_TELSEL_PROMT", u"请选择电话类型"), app.title,
                                handset::kMbOk | handset::kMbIconWarning | handset::kMbTopmost);
            return 1;
          }
          handset::EndDialog(dialog, cmd::kNext);
          return 1;
        }
      }
      return 0;
  }
  return 0;
}

void FillNumbers() {
  handset::WindowHandle list = g_numbersList.Window();
  ForEachContactNumber(g_kinds, [list](std::u16string_view name, std::u16string_view number) {
    int row = handset::ListViewInsertItem(list, handset::ListViewGetItemCount(list), name);
    if (row >= 0) handset::ListViewSetItemText(list, row, 1, number);
  });
}

void AddTickedNumbers() {
  CSmsWarden& app = CSmsWarden::Get();
  handset::WindowHandle list = g_numbersList.Window();
  bool added = false;
  for (int i = 0; i < g_numbersList.RowCount(); ++i) {
    if (!g_numbersList.IsTicked(i)) continue;
    if (!AppendPickedEntry(app.list, handset::ListViewGetItemText(list, i, 0), handset::ListViewGetItemText(list, i, 1)))
      continue;
    FilterEntry entry{};
    app.list.GetEntry(app.list.EntryCount() - 1, &entry);
    AppendRow(entry);
    added = true;
  }
  if (added && !app.list.SaveBlackList()) app.Message(u"IDS_SAVEFAIL", u"The filter list could not be saved!");
}

intptr_t NumbersProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  CSmsWarden& app = CSmsWarden::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, res::kNumbersBar, u"IDS_DLGCTTITLE", u"选择电话号码")) return 1;
      handset::Rect area = ClientArea(dialog);
      if (!g_numbersList.Create(dialog, area, ctl::kNumbersList, app.instance)) return 1;
      g_numbersList.AddColumn(0, app.Text(u"IDS_LH_NAME", u"Name"), area.Width() / 2 - 5);
      g_numbersList.AddColumn(1, app.Text(u"IDS_LH_NUMBER", u"PhoneNumber"), area.Width() * 2 / 3 + 5);
      FillNumbers();
      handset::ListViewSetItemState(g_numbersList.Window(), 0, handset::kLvisSelected | handset::kLvisFocused,
                                    handset::kLvisSelected | handset::kLvisFocused);
      handset::SetFocus(g_numbersList.Window());
      return 0;
    }
    case handset::kWmCommand:
      switch (handset::LowWord(wParam)) {
        case cmd::kSelectAllNumbers: TickAll(g_numbersList, false); return 1;
        case cmd::kInvertNumbers: TickAll(g_numbersList, true); return 1;
        case cmd::kBackToTypes:
          g_backToTypes = true;
          handset::EndDialog(dialog, cmd::kBackToTypes);
          return 1;
        case cmd::kCancelNumbers: handset::EndDialog(dialog, handset::kIdCancel); return 1;
        case cmd::kDone:
          AddTickedNumbers();
          handset::EndDialog(dialog, handset::kIdOk);
          return 1;
      }
      return 0;
  }
  return 0;
}

}  // namespace

void RunEntryDialog(handset::WindowHandle owner) {
  handset::DialogBox(CSmsWarden::Get().instance, res::kEntryDialog, owner, EntryProc);
}

void RunSettingsDialog(handset::WindowHandle owner) {
  handset::DialogBox(CSmsWarden::Get().instance, res::kSettingsDialog, owner, SettingsProc);
}

void RunContactPicker(handset::WindowHandle owner) {
  CSmsWarden& app = CSmsWarden::Get();
  // Mobile is ticked when the picker opens.
  g_kinds = {true, false, false, false, false, false, false};
  for (;;) {
    if (handset::DialogBox(app.instance, res::kTypesDialog, owner, TypesProc) != cmd::kNext) return;
    g_backToTypes = false;
    handset::DialogBox(app.instance, res::kNumbersDialog, owner, NumbersProc);
    if (!g_backToTypes) return;
  }
}
