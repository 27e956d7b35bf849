// What the programs' full-screen dialogs do alike: the shell's full-screen sizing, the
// soft-key bar from its resource with the section's texts and the section's texts on the
// controls; the entry fields' Back key; the close when minimised.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "BuiltInText.h"
#include "LanguageTable.h"
#include "handset/Dialog.h"
#include "handset/Program.h"
#include "handset/Window.h"

// False when the dialog cannot be made full screen or its bar cannot be created.
// `initFlags` are the shell's dialog initialisation flags (full screen, and more when given).
bool SetUpFullScreenDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance,
                           LanguageTable* table, const char16_t* section,
                           uint32_t initFlags = handset::kShidifSizeDlgFullScreen);
// The start of a program's full-screen dialog: set up as above and titled from the section's
// text for titleKey (title when missing). False when the setup failed and the dialog was ended.
bool StartDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance, LanguageTable* table,
                 const char16_t* section, const char16_t* titleKey, const char16_t* title);

// Back erases in the focused field of the dialog instead of leaving it.
void KeepBackForFields(handset::WindowHandle dialog);
// The Back key's hot key (passed to the focused field) and the minimise (closes as Cancel)
// of a dialog with fields; true when the message was one of them.
bool HandleEntryDialogMessage(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// A name-and-number entry dialog: its bar, fields and commands, its built-in title when it
// adds an entry, the entry it opens with when it edits one, and what its OK does.
struct EntryDialog {
  int bar;
  int nameField;
  int numberField;
  int ok;
  int cancel;
  BuiltInText addTitle;   // the program's texts of the title when it adds an entry
  BuiltInText editTitle;  // and when it edits one
  // The name and number of the entry being edited; false when one is added.
  bool (*edited)(std::u16string* name, std::u16string* number);
  // Checks and takes the fields' texts; whether the dialog is to close.
  bool (*confirm)(std::u16string_view name, std::u16string_view number);
};
// The entry dialog's procedure: started full screen with its bar and titled to add, or filled
// with the edited entry and titled to edit; Back erases in the fields, a minimise closes as
// Cancel; OK closes when the entry is confirmed, Cancel closes.
intptr_t EntryDialogMessage(const EntryDialog& entry, handset::ModuleHandle instance, LanguageTable* table,
                            const char16_t* section, handset::WindowHandle dialog, uint32_t message,
                            uintptr_t wParam, intptr_t lParam);

// A settings dialog with one choice list whose item number is the stored value: its bar,
// list and commands, its built-in title, the items, and how the value is read and written.
struct ChoiceDialog {
  int bar;
  int choiceList;
  int ok;
  int cancel;
  BuiltInText title;
  std::span<const BuiltInText> choices;
  // The stored value, the item selected when the dialog opens.
  uint32_t (*stored)();
  // Writes the selected item's number.
  void (*store)(uint32_t value);
};
// The settings dialog's procedure: started full screen with its bar, titled, its list filled
// with the items' texts and the stored item selected; a minimise closes as Cancel; OK stores
// the selected item's number (when one is selected) and closes, Cancel closes.
intptr_t ChoiceDialogMessage(const ChoiceDialog& choice, handset::ModuleHandle instance, LanguageTable* table,
                             const char16_t* section, handset::WindowHandle dialog, uint32_t message,
                             uintptr_t wParam, intptr_t lParam);
