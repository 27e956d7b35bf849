// The service's tray icon at start and stop, its menu, and the two option switches.
#pragma once
#include "handset/Window.h"

// Creates and adds the tray icon for the dialog (the module's tray); false when there is
// no dialog, the object cannot be made, or the icon cannot be added after 4 tries.
bool CreateTray();
// Removes the tray icon; with `release`, also destroys its icons and frees the object.
void RemoveTray(bool release);
// Opens the tray menu with its bottom edge at the point, owned by the dialog.
void ShowTrayMenu(handset::WindowHandle dialog, int x, int y);
// Switches "RealTimeScanOption" (realTime) or "CardScanOption", asking before switching off.
void SwitchOption(bool realTime);
// The icon slot the protection calls for: 0 when both options are on and the monitor
// sees the store's changes, 1 otherwise.
int TraySlotForOptions();
// Shows that slot in the tray icon; nothing without the icon.
void ShowTraySlot();
