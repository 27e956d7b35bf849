// The log viewer: the event log's entries with their dates, one entry in full, and clearing.
#pragma once
#include <string>
#include <string_view>

#include "handset/Window.h"

// The log list shows the newest entries first, a page of kLogPageRows at a time as the
// focus moves on, and never more than kLogShownRows rows.
constexpr int kLogPageRows = 50;
constexpr int kLogShownRows = 3 * kLogPageRows;

// An entry's time as the viewer shows it: the log keeps "9:5:0", shown as "9:05:00"; a time
// of another shape is shown as it is.
std::u16string ShownLogTime(std::string_view time);

// Opens a new log list window (every call opens one).
handset::WindowHandle OpenLogViewer(handset::WindowHandle owner);
