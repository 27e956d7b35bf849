// The SMS filter manager's main window: the filter list and its commands.
#pragma once
#include "handset/Window.h"

bool RegisterMainWindowClass();
handset::WindowHandle CreateMainWindow();
void RunMainCommand(handset::WindowHandle window, int command);
// Appends a row for the entry at the end of the main list.
void AppendRow(const struct BlockEntry& entry);
