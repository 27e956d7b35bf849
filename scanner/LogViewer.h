// The log viewer: the event log's entries with their dates, one entry in full, and clearing.
#pragma once
#include "handset/Window.h"

// Opens a new log list window (every call opens one).
handset::WindowHandle OpenLogViewer(handset::WindowHandle owner);
