// The scanner's main window: the Smartphone list of six rows or the Pocket PC picture
// buttons, the soft-key menus, and every command of the program.
#pragma once
#include "handset/Messages.h"
#include "handset/Window.h"

// Registers the main window's class (the text of string resource 1014).
bool RegisterMainWindowClass();
handset::WindowHandle CreateMainWindow();
// Runs a command as the main window's menus and buttons do; `fromList` is set for the
// Smartphone list's rows (the upgrade question then has the caption "IDS_CONFIRM").
void RunMainCommand(handset::WindowHandle owner, int command, bool fromList);
// The action of a row of the main list (0 to 5).
void RunMainRow(handset::WindowHandle owner, int row);
// One message of the loop: the scan thread's thread messages 50003 and 50005 become the
// window messages 50004 and 50006 sent to the main window; the rest is dispatched.
void DispatchScannerMessage(const handset::Message& message);
// The message loop until the main window ends it; the quit code.
int RunScannerLoop();
