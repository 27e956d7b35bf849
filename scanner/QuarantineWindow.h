// The quarantine's window: one row per entry (file name, virus, date), the newest first;
// Restore on the left soft key, and Restore, Delete, Delete all and Back in the right one's
// menu. Every restore and delete is logged.
#pragma once
#include <string>

#include "handset/Window.h"

struct QuarantineEntry;

// Opens the window, or brings the open one to the front.
void OpenQuarantineWindow(handset::WindowHandle owner);
// A row's texts: the file name of the original path, the virus name (or that the entry is
// damaged) and the date and time it was quarantined ("2027-01-03 05:29").
std::u16string QuarantineRowName(const QuarantineEntry& entry);
std::u16string QuarantineRowDate(const QuarantineEntry& entry);
