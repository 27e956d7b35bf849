// The upgrade program's one window: log list, status line and progress bar, one soft key.
#pragma once
#include "handset/Messages.h"
#include "handset/Window.h"

bool RegisterUpgradeClass();
handset::WindowHandle CreateUpgradeWindow(int showCommand);
intptr_t UpgradeWindowProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The window message a posted outcome of the worker becomes; 0 for any other message.
uint32_t WindowMessageOf(uint32_t posted);
// The loop: outcomes become window messages of the main window, the rest is dispatched.
int RunUpgradeLoop();
