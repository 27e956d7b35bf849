// The Smartphone's virus-scan screen: scan, choose what to scan, settings.
#pragma once
#include "handset/Window.h"

// Opens the screen (one at a time; a second open brings it to the front).
void OpenScanScreen(handset::WindowHandle owner);
// The action of a row of the screen's list (0 to 2).
void RunScanScreenRow(handset::WindowHandle screen, int row);
