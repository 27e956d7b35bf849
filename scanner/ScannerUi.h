// Helpers the scanner's windows share: full-screen dialogs, relabelled soft-key bars and
// controls, the owner-drawn rows of the two lists.
#pragma once
#include <string>
#include <string_view>

#include "ScannerTextTable.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"

// Sizes the dialog to the screen's work area, with the Done button when asked; false
// when the shell refuses.
bool MakeFullScreen(handset::WindowHandle dialog, bool doneButton);
// Creates the soft-key bar `barId` for `owner` and relabels it through "kivce"; the bar
// window, or null when it cannot be created.
handset::WindowHandle CreateScannerBar(handset::WindowHandle owner, int barId, uint32_t flags = 0);
// Replaces the texts of the dialog's controls that the language file names by identifier.
void RelabelScannerDialog(handset::WindowHandle dialog);
void RelabelScannerMenu(handset::MenuHandle menu);

// The rows of the main list and of the virus-scan screen's list.
struct IconRow {
  ScannerText text;
  int image;  // index in the program's image list
};
// Fills a report list without header (one column as wide as the list) with the rows.
void FillIconList(handset::WindowHandle list, const IconRow* rows, int count, std::u16string_view column);
// Draws one row: the background picture tiled, the number (1-based), the picture, the text.
void DrawIconRow(const handset::DrawItemInfo& item, int backgroundPicture, const IconRow* rows, int count);
// The row digit of a character key ('1' is row 0), or -1.
int RowOfDigit(uintptr_t character, int count);
