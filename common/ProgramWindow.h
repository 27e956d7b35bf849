// The main window of a suite program: its class, registered with the program's procedure,
// and the window made from it, full size, with the program's title.
#pragma once
#include <cstdint>
#include <string_view>

#include "handset/Window.h"

// Registers `className` with `procedure`, redrawn whole on resizing, on a white background.
bool RegisterProgramWindowClass(handset::WindowProcedure procedure, handset::ModuleHandle instance,
                                std::u16string_view className);

// A visible top-level window of that class at the default position and size.
handset::WindowHandle CreateProgramWindow(std::u16string_view className, std::u16string_view title,
                                          handset::ModuleHandle instance);

// Selects and focuses the first row of a list, as the programs' lists show it when filled.
void SelectFirstRow(handset::WindowHandle list);
// The parameter a list's row was inserted with; false when there is no such row.
bool RowParam(handset::WindowHandle list, int row, intptr_t& param);
