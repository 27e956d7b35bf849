// The entry editor, the settings dialog and the two-step contact picker.
#include "Dialogs.h"

#include "CCallWarden.h"
#include "BlockHistory.h"
#include "CallHistory.h"
#include "CallWardenIds.h"
#include "CallerMatch.h"
#include "ContactPicker.h"
#include "EntryRules.h"
#include "FullScreenDialog.h"
#include "LanguageFormat.h"
#include "MainWindow.h"
#include "ProductKey.h"
#include "ProgramWindow.h"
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
  // The mode is tested first, so when adding, the position of -1 is not looked up and both texts
  // are left untouched.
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

void StoreBlockHidden(bool on) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, kCallWardenSettingsKey, key) == 0) {
    key.SetDword(u"BlockHidden", on ? 1 : 0);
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
  // The check box beside the choice: shown as stored, written with OK.
  if (message == handset::kWmCommand && handset::LowWord(wParam) == cmd::kOk) {
    StoreBlockHidden(handset::SendDlgItemMessage(dialog, ctl::kBlockHidden, handset::kBmGetCheck, 0, 0) ==
                     static_cast<intptr_t>(handset::kBstChecked));
  }
  const intptr_t result = ChoiceDialogMessage(kSettings, app.instance, app.table.get(), kCallWardenSection, dialog,
                                              message, wParam, lParam);
  if (message == handset::kWmInitDialog && handset::IsWindow(dialog)) {
    handset::SendDlgItemMessage(dialog, ctl::kBlockHidden, handset::kBmSetCheck,
                                BlockingHidden() ? handset::kBstChecked : handset::kBstUnchecked, 0);
  }
  return result;
}

bool ReadHistoryCall(LanguageTable* table, std::u16string_view event, HistoryRow& row) {
  std::optional<BlockedCall> call = ReadBlockedCall(table, event);
  if (!call) return false;
  row.number = call->number;
  row.name = call->name;
  row.shown = call->number.empty() ? NoNumberText(table) : call->number;
  return true;
}

int Ask(handset::WindowHandle owner, const std::u16string& question) {
  return handset::MessageBox(owner, question, CCallWarden::Get().title, handset::kMbYesNo | handset::kMbIconQuestion);
}

// Unblocking a row of the history: the entry that blocks its number is removed from the list
// (and its row from the main window's); for a caller without a number, "BlockHidden" goes off.
void UnblockCaller(handset::WindowHandle dialog, const HistoryRow& row) {
  CCallWarden& app = CCallWarden::Get();
  if (row.number.empty()) {
    if (!BlockingHidden()) {
      handset::MessageBox(dialog, app.Text(u"IDS_NOTBLOCKED"), app.title, handset::kMbOk | handset::kMbIconInformation);
    } else if (Ask(dialog, app.Text(u"IDS_UNBLOCK_HIDDEN")) == handset::kIdYes) {
      StoreBlockHidden(false);
    }
    return;
  }
  const int position = BlockingEntryOf(app.list, {row.number, row.name});
  if (position < 0) {
    handset::MessageBox(dialog, app.Text(u"IDS_NOTBLOCKED"), app.title, handset::kMbOk | handset::kMbIconInformation);
    return;
  }
  BlockEntry entry{};
  app.list.GetEntry(static_cast<size_t>(position), &entry);
  constexpr CallWardenText kPrompt = u"IDS_UNBLOCK_PROMPT";
  const std::u16string format = app.Text(kPrompt);
  const std::u16string question = FormatLanguageText(
      format.c_str(), kPrompt.Default(), {std::u16string(EntryName(entry)), std::u16string(EntryNumber(entry))});
  if (Ask(dialog, question) != handset::kIdYes) return;
  if (!RemoveEntryAndSave(app.list, static_cast<size_t>(position))) {
    app.Message(u"IDS_SAVEFAIL");
    return;
  }
  handset::SendMessage(app.listView, handset::kLvmDeleteItem, static_cast<uintptr_t>(position));
  SelectFirstRow(app.listView);
}

// The picker's lists are the templates' one list, given tick boxes and full-row selection;
// their columns share the list's width.
PickList MakePickList(handset::WindowHandle dialog, PickerStep) {
  // The step is not needed, because both dialog templates give their list the same id. If there is
  // no such list, the null window makes the picker's MakeList return -1, whatever the width.
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kPickList);
  // A mask of 0 applies the given styles as the complete extended style. The tick boxes must be on
  // before the picker sets or reads the rows' check states.
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExCheckBoxes | handset::kLvsExFullRowSelect);
  handset::Rect client;
  handset::GetClientRect(list, &client);
  // The client width leaves out the list's borders, so the columns are measured against the space
  // they really have.
  return {list, client.Width()};
}

// The picker appends to the end of the list, and the row goes to the end as well, so row and entry
// numbers stay equal.
void ShowPickedEntry(const BlockEntry& entry) { AppendRow(EntryName(entry), EntryNumber(entry)); }

}  // namespace

// The caller must set editMode and editPosition first, as RunMainCommand does; EditedEntry and
// ConfirmEntry read them while the dialog is open.
void RunEntryDialog(handset::WindowHandle owner) {
  // The dialog is modal: this returns only once it has closed.
  handset::DialogBox(CCallWarden::Get().instance, res::kEntryDialog, owner, EntryProc);
}

void RunSettingsDialog(handset::WindowHandle owner) {
  handset::DialogBox(CCallWarden::Get().instance, res::kSettingsDialog, owner, SettingsProc);
}

void RunHistory(handset::WindowHandle owner) {
  CCallWarden& app = CCallWarden::Get();
  HistorySetup setup{.ids = {.dialog = res::kHistoryDialog,
                             .bar = res::kHistoryBar,
                             .list = ctl::kHistoryList,
                             .done = cmd::kHistoryDone,
                             .unblock = cmd::kUnblock,
                             .clear = cmd::kClearHistory},
                     .texts = {.title = CallWardenText(u"IDS_HISTTITLE"),
                               .timeHeader = CallWardenText(u"IDS_LH_TIME"),
                               .numberHeader = CallWardenText(u"IDS_LH_NUMBER"),
                               .nameHeader = CallWardenText(u"IDS_LH_NAME")},
                     .instance = app.instance,
                     .table = app.table.get(),
                     .section = kCallWardenSection,
                     .logFolder = app.programFolder,
                     .settingsKey = kCallWardenSettingsKey,
                     .read = ReadHistoryCall,
                     .unblock = UnblockCaller};
  RunBlockHistory(owner, setup);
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
