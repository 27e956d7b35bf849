// The background picture of a report list: while the list has no rows, its paint tiles the
// picture over the client area below the column header; a list with rows leaves its
// background to the rows, which draw the picture themselves.
#pragma once
#include "handset/Program.h"
#include "handset/Window.h"

// The height of a report list's column header.
constexpr int kListHeaderHeight = 20;

// Wraps the list's procedure; false when the list is not a window.
bool AttachListBackground(handset::WindowHandle list, handset::ModuleHandle instance, int pictureId);
