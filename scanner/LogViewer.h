// The log viewer: the event log's entries with their dates, one entry in full, and clearing.
#pragma once
#include <string>
#include <string_view>

#include "LogTimeText.h"
#include "handset/Window.h"

// The log list shows the newest entries first, a page of kLogPageRows at a time as the
// focus moves on, and never more than kLogShownRows rows.
constexpr int kLogPageRows = 50;
constexpr int kLogShownRows = 3 * kLogPageRows;


// Opens a new log list window (every call opens one).
handset::WindowHandle OpenLogViewer(handset::WindowHandle owner);
