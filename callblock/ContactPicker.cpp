// The two steps of the contact picker and the way between them.
#include "ContactPicker.h"

#include "ContactNumbers.h"
#include "FullScreenDialog.h"
#include "ProgramWindow.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// The running picker's setup, the kinds ticked in step 1 (kept while step 2 runs and when it
// goes back), what step 2 asked for, and the open step's list.
const ContactPickerSetup* g_setup = nullptr;
PhoneKinds g_kinds{};
// Raised only by step 2's back command. PickContactNumbers clears it before it opens step 2, so
// cancel and done leave it false and end the loop.
bool g_backToTypes = false;
handset::WindowHandle g_list = nullptr;

std::u16string Text(const BuiltInText& text) { return Lookup(g_setup->table, g_setup->section, text.key, text.def); }
std::u16string Text(ContactPickerText text) { return Text(text.Entry()); }

bool Start(handset::WindowHandle dialog, int barId, const BuiltInText& title) {
  return StartDialog(dialog, barId, g_setup->instance, g_setup->table, g_setup->section, title.key, title.def);
}

// Makes the step's list; its width, or -1 when there is none.
int MakeList(handset::WindowHandle dialog, PickerStep step) {
  PickList list = g_setup->makeList(dialog, step);
  g_list = list.window;
  // -1 rather than 0 stands for a missing list, because a list that exists may have a client width
  // of 0; the callers test for a negative width.
  return g_list ? list.width : -1;
}

// Called after the rows are in, since there must be a first row to select. The init handlers then
// return 0, which tells the dialog manager to leave the focus where this put it.
void SelectAndFocusFirstRow() {
  SelectFirstRow(g_list);
  handset::SetFocus(g_list);
}

void TickAll(bool invert) {
  for (int i = 0; i < handset::ListViewGetItemCount(g_list); ++i) {
    // With invert, ticks of on, off, on become off, on, off; without it a row is ticked whatever
    // its state was.
    handset::ListViewSetCheckState(g_list, i, invert ? !handset::ListViewGetCheckState(g_list, i) : true);
  }
}

intptr_t TypesProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  const ContactPickerIds& ids = g_setup->ids;
  if (message == handset::kWmInitDialog) {
    if (!Start(dialog, ids.typesBar, g_setup->texts.typesTitle)) return 1;
    int width = MakeList(dialog, PickerStep::kTypes);
    if (width < 0) return 1;
    handset::ListViewInsertColumn(g_list, 0, Text(u"IDS_LISTSEL_PHONE"), width - 5);
    for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
      handset::ListViewInsertItem(g_list, static_cast<int>(k), Text(kPhoneKindTexts[k]));
      handset::ListViewSetCheckState(g_list, static_cast<int>(k), g_kinds[k]);
    }
    SelectAndFocusFirstRow();
    return 0;
  }
  if (message != handset::kWmCommand) return 0;
  const int command = handset::LowWord(wParam);
  if (command == ids.selectAllTypes || command == ids.invertTypes) {
    TickAll(command == ids.invertTypes);
  } else if (command == ids.cancelTypes || command == handset::kIdCancel) {
    handset::EndDialog(dialog, handset::kIdCancel);
  } else if (command == ids.next) {
    bool any = false;
    for (size_t k = 0; k < handset::kPhoneKinds; ++k) {
      g_kinds[k] = handset::ListViewGetCheckState(g_list, static_cast<int>(k));
      any = any || g_kinds[k];
    }
    if (!any) {
      handset::MessageBox(g_setup->warningOwnedByDialog ? dialog : nullptr,
                          Text(u"IDS_TELSEL_PROMT"), *g_setup->title,
                          handset::kMbOk | handset::kMbIconWarning | handset::kMbTopmost);
      return 1;
    }
    handset::EndDialog(dialog, ids.next);
  } else {
    return 0;
  }
  return 1;
}

void FillNumbers() {
  handset::WindowHandle list = g_list;
  ForEachContactNumber(g_kinds, [list](std::u16string_view name, std::u16string_view number) {
    int row = handset::ListViewInsertItem(list, handset::ListViewGetItemCount(list), name);
    // A failed insert gives a negative row, and the number is then skipped with it.
    if (row >= 0) handset::ListViewSetItemText(list, row, 1, number);
  });
}

void AddTickedNumbers() {
  BlockList& list = *g_setup->list;
  bool added = false;
  for (int i = 0; i < handset::ListViewGetItemCount(g_list); ++i) {
    if (!handset::ListViewGetCheckState(g_list, i)) continue;
    if (!AppendPickedEntry(list, handset::ListViewGetItemText(g_list, i, 0), handset::ListViewGetItemText(g_list, i, 1)))
      continue;
    BlockEntry entry{};
    list.GetEntry(list.EntryCount() - 1, &entry);
    g_setup->showEntry(entry);
    added = true;
  }
  if (added && !list.SaveBlackList()) {
    handset::MessageBox(nullptr, Text(g_setup->texts.saveFailed), *g_setup->title,
                        handset::kMbOk | handset::kMbIconInformation);
  }
}

intptr_t NumbersProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  const ContactPickerIds& ids = g_setup->ids;
  if (message == handset::kWmInitDialog) {
    if (!Start(dialog, ids.numbersBar, ContactPickerText(u"IDS_DLGCTTITLE"))) return 1;
    int width = MakeList(dialog, PickerStep::kNumbers);
    if (width < 0) return 1;
    handset::ListViewInsertColumn(g_list, 0, Text(g_setup->texts.nameHeader), width / 2 - 5);
    handset::ListViewInsertColumn(g_list, 1, Text(g_setup->texts.numberHeader), width * 2 / 3 + 5);
    FillNumbers();
    SelectAndFocusFirstRow();
    return 0;
  }
  if (message != handset::kWmCommand) return 0;
  const int command = handset::LowWord(wParam);
  if (command == ids.selectAllNumbers || command == ids.invertNumbers) {
    TickAll(command == ids.invertNumbers);
  } else if (command == ids.backToTypes) {
    g_backToTypes = true;
    handset::EndDialog(dialog, ids.backToTypes);
  } else if (command == ids.cancelNumbers) {
    handset::EndDialog(dialog, handset::kIdCancel);
  } else if (command == ids.done) {
    AddTickedNumbers();
    handset::EndDialog(dialog, handset::kIdOk);
  } else {
    return 0;
  }
  return 1;
}

}  // namespace

// Keeps only a pointer to `setup`, which must therefore live until this returns. The state is
// global, so a second picker must not be started while one is open.
void PickContactNumbers(handset::WindowHandle owner, const ContactPickerSetup& setup) {
  g_setup = &setup;
  // Set once outside the loop, so that the ticks survive the way back from step 2.
  g_kinds = {true, false, false, false, false, false, false};
  for (;;) {
    if (handset::DialogBox(setup.instance, setup.ids.typesDialog, owner, TypesProc) != setup.ids.next) break;
    g_backToTypes = false;
    handset::DialogBox(setup.instance, setup.ids.numbersDialog, owner, NumbersProc);
    if (!g_backToTypes) break;
  }
  g_list = nullptr;
  g_setup = nullptr;
}
