// The details dialogs of a process (103) and of a thread (102).
#pragma once
#include "handset/Window.h"

// Runs the dialog of the list that has the focus, then gives the focus back to it;
// nothing when neither list has the focus.
void OpenDetailsOfFocusedList();
