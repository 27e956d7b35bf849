// The task manager's main window: the two lists, the soft-key bar and the commands.
#pragma once
#include "handset/Controls.h"
#include "handset/Window.h"

bool RegisterTaskViewClass();
// The visible main window, or none when it could not be built.
handset::WindowHandle CreateTaskViewWindow();
// Runs one command of the main window's soft-key menus.
void RunTaskCommand(handset::WindowHandle window, int command);
// The value of the row at the list's selection mark (a process or thread identifier);
// 0 when there is none.
uint32_t SelectedValue(handset::WindowHandle list);
// Draws one owner-drawn row of either list.
void DrawTaskRow(const handset::DrawItemInfo& item);
