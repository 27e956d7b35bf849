// The scan window: the modeless dialog in which a manual scan runs and reports.
#pragma once
#include "handset/Window.h"

// Shows the scan window, creating it (and with it a new scan) when none exists.
void ShowScanWindow(handset::WindowHandle owner);
// The summary after the scan's finish notification (window message 50004).
void ShowScanSummary();
// The signature files did not load: the scan window says so.
void ShowScanDatabaseFailure();
