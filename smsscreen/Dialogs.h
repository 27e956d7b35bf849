// The dialogs of the SMS filter manager: the entry editor, the settings and the two-step
// contact picker.
#pragma once
#include "handset/Window.h"

// The add or edit dialog (the mode and position are in the program state).
void RunEntryDialog(handset::WindowHandle owner);
void RunSettingsDialog(handset::WindowHandle owner);
void RunContactPicker(handset::WindowHandle owner);
// The history of filtered messages, read from the event log in the program's folder.
void RunHistory(handset::WindowHandle owner);
