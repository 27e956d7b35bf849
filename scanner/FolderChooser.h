// The folder chooser window "SelDirWnd": a tree of the store's folders and files with a
// three-state check mark on every item.
#pragma once
#include "handset/Window.h"

bool RegisterFolderChooserClass();
// Creates and shows the chooser the first time; afterwards shows it when hidden and hides
// it when shown.
void ShowOrHideFolderChooser();
