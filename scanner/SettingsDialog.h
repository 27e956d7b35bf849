// The settings dialog: three spin lists for the file type, the action and the log size.
#pragma once
#include "handset/Window.h"

// Runs the dialog modally over `owner`; true when it was confirmed.
bool RunSettingsDialog(handset::WindowHandle owner);
