// What the programs' full-screen dialogs do alike: the shell's full-screen sizing, the
// soft-key bar from its resource with the section's texts and the section's texts on the
// controls; the entry fields' Back key; the close when minimised.
#pragma once
#include "LanguageTable.h"
#include "handset/Program.h"
#include "handset/Window.h"

// False when the dialog cannot be made full screen or its bar cannot be created.
bool SetUpFullScreenDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance,
                           LanguageTable* table, const char16_t* section);
// The start of a program's full-screen dialog: set up as above and titled from the section's
// text for titleKey (title when missing). False when the setup failed and the dialog was ended.
bool StartDialog(handset::WindowHandle dialog, int barId, handset::ModuleHandle instance, LanguageTable* table,
                 const char16_t* section, const char16_t* titleKey, const char16_t* title);

// Back erases in the focused field instead of leaving the dialog; the number field takes
// the keypad's digits.
void PrepareEntryFields(handset::WindowHandle dialog, int numberField);
// The Back key's hot key (passed to the focused field) and the minimise (closes as Cancel);
// true when the message was one of them.
bool HandleEntryDialogMessage(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
