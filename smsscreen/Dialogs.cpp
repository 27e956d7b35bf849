// The entry editor, the settings dialog writing "Act", and the lists of the shared contact picker.
#include "Dialogs.h"

#include "BlockHistory.h"
#include "CSmsWarden.h"
#include "ContactPicker.h"
#include "EntryRules.h"
#include "FilterEntryRules.h"
#include "FullScreenDialog.h"
#include "LanguageFormat.h"
#include "MainWindow.h"
#include "ProductKey.h"
#include "ProgramWindow.h"
#include "SenderMatch.h"
#include "SmsHistory.h"
#include "SmsWardenIds.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// The picker's lists, one per open step.
CheckListView g_typesList;
// Both lists live at file scope because Wrap stores the object's address in the list window and
// the wrapped procedure reads it on later messages; an object local to MakePickList would be gone
// while its window was still running.
CheckListView g_numbersList;

// OK of the entry dialog; true when the dialog is to close.
bool ConfirmEntry(std::u16string_view name, std::u16string_view number) {
  CSmsWarden& app = CSmsWarden::Get();
  const int position = app.editMode == EditorMode::kEdit ? app.editPosition : -1;
  switch (ApplyFilterEntry(app.list, position, name, number)) {
    case FilterEntryDecision::kEmpty:
      app.Message(u"IDS_NOTISNULL");
      return false;
    case FilterEntryDecision::kExists:
      app.Message(u"IDS_NUMBEREXITING");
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
      // An added entry shows in the list, an edited row keeps the old entry; either way that
      // the change is not on the handset is said, not hidden.
      if (position < 0) {
        FilterEntry entry{};
        app.list.GetEntry(app.list.EntryCount() - 1, &entry);
        AppendRow(entry);
      }
      app.Message(u"IDS_SAVEFAIL");
      return true;
  }
  return true;
}

// The entry being edited, when the main window asked for an edit.
bool EditedEntry(std::u16string* name, std::u16string* number) {
  CSmsWarden& app = CSmsWarden::Get();
  // The mode is tested first, so in add mode the position is not used and neither text is touched.
  return app.editMode == EditorMode::kEdit && EntryTextsAt(app.list, app.editPosition, name, number);
}

intptr_t EntryProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  static constexpr EntryDialog kEntry = {.bar = res::kEditBar,
                                         .nameField = ctl::kName,
                                         .numberField = ctl::kNumber,
                                         .ok = cmd::kOk,
                                         .cancel = cmd::kCancel,
                                         .addTitle = SmsWardenText(u"IDS_ADTITLE"),
                                         .editTitle = SmsWardenText(u"IDS_MDTITLE"),
                                         .edited = EditedEntry,
                                         .confirm = ConfirmEntry};
  CSmsWarden& app = CSmsWarden::Get();
  return EntryDialogMessage(kEntry, app.instance, app.table.get(), kSmsWardenSection, dialog, message, wParam, lParam);
}

// "Act" from the key opened at start; 0 when it is not open, missing or of another type.
uint32_t StoredAct() { return ReadSetting(CSmsWarden::Get().settings.key, u"Act").value_or(0); }

// The key is open only after PrepareSpamFolderAndSettings got past the message store and the
// inbox. Otherwise the choice is not kept and StoredAct goes on returning 0.
void StoreAct(uint32_t value) {
  CSmsWarden& app = CSmsWarden::Get();
  if (app.settings.key.IsOpen()) app.settings.key.SetDword(u"Act", value);
}

intptr_t SettingsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The item number is the action's value.
  static constexpr BuiltInText kChoices[] = {SmsWardenText(u"IDS_TRANSFER"), SmsWardenText(u"IDS_DELETE"),
                                             SmsWardenText(u"IDS_IGNORE")};
  static constexpr ChoiceDialog kSettings = {.bar = res::kEditBar,
                                             .choiceList = ctl::kChoice,
                                             .ok = cmd::kOk,
                                             .cancel = cmd::kCancel,
                                             .title = SmsWardenText(u"IDS_STTITLE"),
                                             .choices = kChoices,
                                             .stored = StoredAct,
                                             .store = StoreAct};
  CSmsWarden& app = CSmsWarden::Get();
  return ChoiceDialogMessage(kSettings, app.instance, app.table.get(), kSmsWardenSection, dialog, message, wParam,
                             lParam);
}

handset::Rect ClientArea(handset::WindowHandle dialog) {
  handset::Rect area;
  handset::GetClientRect(dialog, &area);
  return area;
}

// The picker's lists are made over the dialog's whole client area, whose width their columns
// share.
PickList MakePickList(handset::WindowHandle dialog, PickerStep step) {
  const bool types = step == PickerStep::kTypes;
  CheckListView& list = types ? g_typesList : g_numbersList;
  handset::Rect area = ClientArea(dialog);
  // Create overwrites the handle and the saved procedure, so one object can serve repeated
  // openings of its step, provided only one window of that step exists at a time. A failure gives
  // an empty PickList.
  if (!list.Create(dialog, area, types ? ctl::kTypesList : ctl::kNumbersList, CSmsWarden::Get().instance)) return {};
  return {list.Window(), area.Width()};
}

void ShowPickedEntry(const FilterEntry& entry) { AppendRow(entry); }

bool ReadHistoryMessage(LanguageTable* table, std::u16string_view event, HistoryRow& row) {
  std::optional<FilteredMessage> message = ReadFilteredMessage(table, event);
  if (!message) return false;
  row.number = message->sender;
  row.name = message->name;
  row.shown = message->sender;
  return true;
}

// The entry that filters a sender now: the first of the recorded name that matches it as
// the rule client compares, else the first that matches; -1 when none does.
int FilteringEntryOf(const FilterList& list, const HistoryRow& row) {
  const int n = ReadCompareChars();
  const std::vector<FilterEntry>& entries = list.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (EntryName(entries[i]) == row.name && EntryMatchesSender(entries[i], row.number, n)) return static_cast<int>(i);
  }
  return MatchSenderWithin(list, row.number, n);
}

// Unblocking a row of the history: the entry that filters its sender is removed from the
// list (and its row from the main window's), after a question.
void UnblockSender(handset::WindowHandle dialog, const HistoryRow& row) {
  CSmsWarden& app = CSmsWarden::Get();
  const int position = FilteringEntryOf(app.list, row);
  if (position < 0) {
    handset::MessageBox(dialog, app.Text(u"IDS_NOTBLOCKED"), app.title, handset::kMbOk | handset::kMbIconInformation);
    return;
  }
  FilterEntry entry{};
  app.list.GetEntry(static_cast<size_t>(position), &entry);
  constexpr SmsWardenText kPrompt = u"IDS_UNBLOCK_PROMPT";
  const std::u16string format = app.Text(kPrompt);
  const std::u16string question = FormatLanguageText(
      format.c_str(), kPrompt.Default(), {std::u16string(EntryName(entry)), std::u16string(EntryNumber(entry))});
  if (handset::MessageBox(dialog, question, app.title, handset::kMbYesNo | handset::kMbIconQuestion) !=
      handset::kIdYes) {
    return;
  }
  if (!RemoveEntryAndSave(app.list, static_cast<size_t>(position))) {
    app.Message(u"IDS_SAVEFAIL");
    return;
  }
  handset::WindowHandle list = app.listView.Window();
  handset::SendMessage(list, handset::kLvmDeleteItem, static_cast<uintptr_t>(position));
  SelectFirstRow(list);
}

}  // namespace

// editMode and editPosition must be set before this call, because the dialog's callbacks read them
// while it runs; DialogBox returns only once the dialog has closed.
void RunEntryDialog(handset::WindowHandle owner) {
  handset::DialogBox(CSmsWarden::Get().instance, res::kEntryDialog, owner, EntryProc);
}

void RunSettingsDialog(handset::WindowHandle owner) {
  handset::DialogBox(CSmsWarden::Get().instance, res::kSettingsDialog, owner, SettingsProc);
}

void RunContactPicker(handset::WindowHandle owner) {
  CSmsWarden& app = CSmsWarden::Get();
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
  static constexpr ContactPickerTexts kTexts = {.typesTitle = SmsWardenText(u"IDS_DLGSELTITLE"),
                                                .nameHeader = SmsWardenText(u"IDS_LH_NAME"),
                                                .numberHeader = SmsWardenText(u"IDS_LH_NUMBER"),
                                                .saveFailed = SmsWardenText(u"IDS_SAVEFAIL")};
  // The warning that no kind is ticked belongs to the picker's first dialog.
  PickContactNumbers(owner, {.ids = kIds,
                             .texts = kTexts,
                             .instance = app.instance,
                             .table = app.table.get(),
                             .section = kSmsWardenSection,
                             .title = &app.title,
                             .list = &app.list,
                             .makeList = MakePickList,
                             .showEntry = ShowPickedEntry,
                             .warningOwnedByDialog = true});
}

void RunHistory(handset::WindowHandle owner) {
  CSmsWarden& app = CSmsWarden::Get();
  HistorySetup setup{.ids = {.dialog = res::kHistoryDialog,
                             .bar = res::kHistoryBar,
                             .list = ctl::kHistoryList,
                             .done = cmd::kHistoryDone,
                             .unblock = cmd::kUnblock,
                             .clear = cmd::kClearHistory},
                     .texts = {.title = SmsWardenText(u"IDS_HISTTITLE"),
                               .timeHeader = SmsWardenText(u"IDS_LH_TIME"),
                               .numberHeader = SmsWardenText(u"IDS_LH_SENDER"),
                               .nameHeader = SmsWardenText(u"IDS_LH_NAME")},
                     .instance = app.instance,
                     .table = app.table.get(),
                     .section = kSmsWardenSection,
                     .logFolder = app.programFolder,
                     .settingsKey = kSmsWardenSettingsKey,
                     .read = ReadHistoryMessage,
                     .unblock = UnblockSender};
  RunBlockHistory(owner, setup);
}
