// The update server's dialog, opened from the upgrade window's menu: shows the stored
// address in a field to edit, and the installed configuration's address that an empty
// field leaves in use.
#pragma once
#include "handset/Window.h"

// Runs the dialog; true when the user stored a changed address (or cleared it).
bool RunServerDialog(handset::WindowHandle owner);
