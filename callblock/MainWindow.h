// The call-blocking manager's main window: the list of blocked numbers and its commands.
#pragma once
#include "handset/Controls.h"
#include "handset/Window.h"

bool RegisterMainWindowClass();
handset::WindowHandle CreateMainWindow();
void RunMainCommand(handset::WindowHandle window, int command);
// Appends a row (name, number) at the end of the main list.
void AppendRow(std::u16string_view name, std::u16string_view number);
void DrawListRow(const handset::DrawItemInfo& item);
