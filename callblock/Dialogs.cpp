// The entry editor, the settings dialog and the two-step contact picker.
#include "Dialogs.h"

#include "CCallWarden.h"
#include "CallWardenIds.h"
#include "ContactPicker.h"
#include "EntryRules.h"
#include "FullScreenDialog.h"
#include "MainWindow.h"
#include "ProductKey.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Registry.h"

namespace {

// OK of the entry dialog; true when the dialog is to close.
bool ConfirmEntry(std::u16string_view name, std::u16string_view number) {
  CCallWarden& app = CCallWarden::Get();
  const int position = app.editMode == kModeEdit ? app.editPosition : -1;
  const EntryDecision decision = ApplyEntry(app.list, position, name, number);
  switch (decision) {
    case EntryDecision::kInvalid:
      app.Message(u"IDS_MARK_INVALID");
      return false;
    case EntryDecision::kExists:
      app.Message(u"IDS_NUMBEREXITING");
      return false;
    case EntryDecision::kEmpty:
      app.Message(u"IDS_NOTISNULL");
      return false;
    case EntryDecision::kUnchanged:
      // An edit that could not be saved: the row and the list keep the old entry.
      app.Message(u"IDS_SAVEFAIL");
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
  if (decision == EntryDecision::kNotSaved) app.Message(u"IDS_SAVEFAIL");
  return true;
}

// The entry being edited, when the main window asked for an edit.
bool EditedEntry(std::u16string* name, std::u16string* number) {
  CCallWarden& app = CCallWarden::Get();
  return app.editMode == kModeEdit && EntryTextsAt(app.list, app.editPosition, name, number);
}

intptr_t EntryProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  static constexpr EntryDialog kEntry = {.bar = res::kEditBar,
                                         .nameField = ctl::kName,
                                         .numberField = ctl::kNumber,
                                         .ok = cmd::kOk,
                                         .cancel = cmd::kCancel,
                                         .addTitle = CallWardenText(u"IDS_ADTITLE"),
                                         .editTitle = CallWardenText(u"IDS_MDTITLE"),
                                         .edited = EditedEntry,
                                         .confirm = ConfirmEntry};
  CCallWarden& app = CCallWarden::Get();
  return EntryDialogMessage(kEntry, app.instance, app.table.get(), kCallWardenSection, dialog, message, wParam, lParam);
}

uint32_t StoredSettings() { return ReadSetting(kCallWardenSettingsKey, u"Settings").value_or(0); }

void StoreSettings(uint32_t value) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kCallWardenSettingsKey, key) == 0) {
    key.SetDword(u"Settings", value);
  }
}

intptr_t SettingsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  static constexpr BuiltInText kChoices[] = {CallWardenText(u"IDS_DROPLINE"), CallWardenText(u"IDS_IGNORE")};
  static constexpr ChoiceDialog kSettings = {.bar = res::kEditBar,
                                             .choiceList = ctl::kChoice,
                                             .ok = cmd::kOk,
                                             .cancel = cmd::kCancel,
                                             .title = CallWardenText(u"IDS_STTITLE"),
                                             .choices = kChoices,
                                             .stored = StoredSettings,
                                             .store = StoreSettings};
  CCallWarden& app = CCallWarden::Get();
  return ChoiceDialogMessage(kSettings, app.instance, app.table.get(), kCallWardenSection, dialog, message, wParam,
                             lParam);
}

// The picker's lists are the templates' one list, given tick boxes and full-row selection;
// their columns share the list's width.
PickList MakePickList(handset::WindowHandle dialog, PickerStep) {
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kPickList);
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExCheckBoxes | handset::kLvsExFullRowSelect);
  handset::Rect client;
  handset::GetClientRect(list, &client);
  return {list, client.Width()};
}

void ShowPickedEntry(const BlockEntry& entry) { AppendRow(EntryName(entry), EntryNumber(entry)); }

}  // namespace

void RunEntryDialog(handset::WindowHandle owner) {
  handset::DialogBox(CCallWarden::Get().instance, res::kEntryDialog, owner, EntryProc);
}

void RunSettingsDialog(handset::WindowHandle owner) {
  handset::DialogBox(CCallWarden::Get().instance, res::kSettingsDialog, owner, SettingsProc);
}

void RunContactPicker(handset::WindowHandle owner) {
  CCallWarden& app = CCallWarden::Get();
  static constexpr ContactPickerIds kIds = {.typesDialog = res::kTypesDialog,
                                            .typesBar = res::kTypesBar,
                                            .numbersDialog = res::kNumbersDialog,
                                            .numbersBar = res::kNumbersBar,
                                            .selectAllTypes = cmd::kSelectAllTypes,
                                            .invertTypes = cmd::kInvertTypes,
                                            .cancelTypes = cmd::kCancelPicker,
                                            .next = cmd::kNext,
                                            .selectAllNumbers = cmd::kSelectAllNumbers,
                                            .invertNumbers = cmd::kInvertNumbers,
                                            .backToTypes = cmd::kBackToTypes,
                                            .cancelNumbers = cmd::kCancelNumbers,
                                            .done = cmd::kDone};
  static constexpr ContactPickerTexts kTexts = {.typesTitle = CallWardenText(u"IDS_DLGSELTITLE"),
                                                .nameHeader = CallWardenText(u"IDS_LH_NAME"),
                                                .numberHeader = CallWardenText(u"IDS_LH_NUMBER"),
                                                .saveFailed = CallWardenText(u"IDS_SAVEFAIL")};
  // The warning that no kind is ticked has no owner.
  PickContactNumbers(owner, {.ids = kIds,
                             .texts = kTexts,
                             .instance = app.instance,
                             .table = app.table.get(),
                             .section = kCallWardenSection,
                             .title = &app.title,
                             .list = &app.list,
                             .makeList = MakePickList,
                             .showEntry = ShowPickedEntry,
                             .warningOwnedByDialog = false});
}
