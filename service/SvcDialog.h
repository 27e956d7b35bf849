// The service's dialog SvcDialog: hidden at start, the target of the file changes and of
// the tray icon's messages, shown for a card scan with its counters and result list.
#pragma once
#include <cstdint>

#include "KivSvcIds.h"
#include "handset/Window.h"

// Creates the hidden dialog (its window is Module().dialog); false when it cannot be made.
bool CreateSvcDialog();
// Destroys the dialog window (stopping a card scan first); nothing when there is none.
void DestroySvcDialog();

// The dialog procedure (for the tests, which drive it directly).
intptr_t SvcDialogProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
