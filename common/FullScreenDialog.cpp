// Full screen, the relabelled soft-key bar and the relabelled controls of one dialog.
#include "FullScreenDialog.h"

#include "CMuiMenuBar.h"
#include "Relabel.h"
#include "handset/Dialog.h"
#include "handset/Controls.h"
#include "handset/Menu.h"

namespace {

// The number field takes the keypad's digits.
void PrepareEntryFields(handset::WindowHandle dialog, int numberField) {
  // This talks to the dialog's soft-key bar, so the bar has to exist already: EntryDialogMessage
  // comes here only after StartDialog has succeeded.
  KeepBackForFields(dialog);
  handset::SendDlgItemMessage(dialog, numberField, handset::kEmSetInputMode, 0, handset::kImNumbers);
}

}  // namespace

// The same two flags are given as mask and as value: the bar drops its own action for Back and
// notifies the dialog instead. The notice arrives as kWmHotKey, which HandleEntryDialogMessage
// passes on to the focused field; a dialog that calls this without handling that message gets no
// erasing.
void KeepBackForFields(handset::WindowHandle dialog) {
  handset::SendMessage(handset::GetSoftKeyBar(dialog), handset::kShcmbmOverrideKey, handset::kVkTBack,
                       handset::MakeOverrideFlags(handset::kShmbofNoDefault | handset::kShmbofNotify,
                                                  handset::kShmbofNoDefault | handset::kShmbofNotify));
}

bool HandleEntryDialogMessage(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == handset::kWmHotKey) {
    // The high word of lParam holds the virtual key of a hot key. A key other than Back is still
    // reported as handled, with nothing done.
    if (handset::HighWord(static_cast<uintptr_t>(lParam)) == handset::kVkTBack) {
      handset::SendBackToFocusWindow(message, wParam, lParam);
    }
    return true;
  }
  if (message == handset::kWmSize) {
    if (wParam == handset::kSizeMinimized) handset::EndDialog(dialog, handset::kIdCancel);
    return true;
  }
  return false;
}

// Stops at the first step that fails and leaves the dialog open; ending it is the caller's part,
// as StartDialog does.
bool SetUpFullScreenDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance,
                           LanguageTable* table, const char16_t* section, uint32_t initFlags) {
  handset::InitDialogInfo info;
  info.dialog = dialog;
  info.flags = initFlags;
  if (!handset::InitDialog(info)) return false;
  if (!CreateRelabelledBar(dialog, barId, instance, table, section)) return false;
  RelabelDialog(dialog, section, table);
  return true;
}

bool StartDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance, LanguageTable* table,
                 const char16_t* section, const char16_t* titleKey, const char16_t* title) {
  if (!SetUpFullScreenDialog(dialog, barId, instance, table, section)) {
    handset::EndDialog(dialog, handset::kIdCancel);
    return false;
  }
  handset::SetWindowText(dialog, Lookup(table, section, titleKey, title));
  return true;
}

intptr_t EntryDialogMessage(const EntryDialog& entry, handset::ModuleHandle instance, LanguageTable* table,
                            const char16_t* section, handset::WindowHandle dialog, uint32_t message,
                            uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case handset::kWmInitDialog: {
      // StartDialog has already ended the dialog when it returns false, so the fields are left
      // alone; 1 only says that the message was handled.
      if (!StartDialog(dialog, entry.bar, instance, table, section, entry.addTitle.key, entry.addTitle.def)) return 1;
      PrepareEntryFields(dialog, entry.numberField);
      std::u16string name, number;
      // StartDialog has set the adding title by now; an entry being edited replaces it and fills
      // both fields, otherwise the fields stay as they were created.
      if (entry.edited(&name, &number)) {
        handset::SetDlgItemText(dialog, entry.nameField, name);
        handset::SetDlgItemText(dialog, entry.numberField, number);
        handset::SetWindowText(dialog, Lookup(table, section, entry.editTitle.key, entry.editTitle.def));
      }
      return 1;
    }
    case handset::kWmHotKey:
    case handset::kWmSize:
      return HandleEntryDialogMessage(dialog, message, wParam, lParam) ? 1 : 0;
    case handset::kWmCommand: {
      const int command = handset::LowWord(wParam);
      if (command == entry.ok) {
        const std::u16string name = handset::GetWindowText(handset::GetDlgItem(dialog, entry.nameField));
        const std::u16string number = handset::GetWindowText(handset::GetDlgItem(dialog, entry.numberField));
        // When confirm refuses, the dialog stays open with the typed texts still in the fields, so
        // they can be corrected.
        if (entry.confirm(name, number)) handset::EndDialog(dialog, handset::kIdOk);
        return 1;
      }
      if (command == entry.cancel || command == handset::kIdCancel) {
        handset::EndDialog(dialog, handset::kIdCancel);
        return 1;
      }
      return 0;
    }
  }
  return 0;
}

intptr_t ChoiceDialogMessage(const ChoiceDialog& choice, handset::ModuleHandle instance, LanguageTable* table,
                             const char16_t* section, handset::WindowHandle dialog, uint32_t message,
                             uintptr_t wParam, intptr_t) {
  switch (message) {
    case handset::kWmInitDialog: {
      if (!StartDialog(dialog, choice.bar, instance, table, section, choice.title.key, choice.title.def)) return 1;
      handset::WindowHandle list = handset::GetDlgItem(dialog, choice.choiceList);
      for (const BuiltInText& item : choice.choices) {
        std::u16string text = Lookup(table, section, item.key, item.def);
        // The list receives a bare pointer, so `text` has to live until the send returns. An
        // item's position becomes its stored number, which holds only while the list keeps the
        // order of the additions: a sorting list would store wrong numbers.
        handset::SendMessage(list, handset::kLbAddString, 0, reinterpret_cast<intptr_t>(text.c_str()));
      }
      // With a stored value of 1 the second item is selected; a value past the last item leaves
      // none selected.
      handset::SendMessage(list, handset::kLbSetCurSel, choice.stored(), 0);
      return 1;
    }
    case handset::kWmSize:
      if (wParam == handset::kSizeMinimized) handset::EndDialog(dialog, handset::kIdCancel);
      return 1;
    case handset::kWmCommand: {
      const int command = handset::LowWord(wParam);
      if (command == choice.ok) {
        auto selected = handset::SendDlgItemMessage(dialog, choice.choiceList, handset::kLbGetCurSel, 0, 0);
        // No selection comes back as a negative number. It is kept from store, where the cast
        // would make it a huge value; the dialog still closes as OK and the old setting stays.
        if (selected >= 0) choice.store(static_cast<uint32_t>(selected));
        handset::EndDialog(dialog, handset::kIdOk);
        return 1;
      }
      if (command == choice.cancel || command == handset::kIdCancel) {
        handset::EndDialog(dialog, handset::kIdCancel);
        return 1;
      }
      return 0;
    }
  }
  return 0;
}
