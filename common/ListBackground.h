// The background picture of a report list: while the list has no rows, its paint tiles the
// picture over the client area below the column header; a list with rows leaves its
// background to the rows, which draw the picture themselves.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "handset/Controls.h"
#include "handset/Program.h"
#include "handset/Window.h"

// The height of a report list's column header.
constexpr int kListHeaderHeight = 20;

// Wraps the list's procedure; false when the list is not a window.
bool AttachListBackground(handset::WindowHandle list, handset::ModuleHandle instance, int pictureId);

// One cell of an owner-drawn row: where its text goes, and the text.
struct RowCell {
  handset::Rect rect;
  std::u16string text;
};

// The cells of a row whose columns are `widths` wide from the row's left edge, each text
// `margin` pixels in from both edges of its column, with the list's texts of the row.
std::vector<RowCell> ListRowCells(const handset::DrawItemInfo& item, std::span<const int> widths, int margin);

// Paints an owner-drawn row of a list with a background picture (the window colour when
// `pictureId` is 0): the picture, the highlight colour over it when `highlighted`, each
// cell's text on one line, vertically centred, in the colour that goes with the highlight,
// and the focus rectangle when `focusRect`.
void PaintListRow(const handset::DrawItemInfo& item, handset::ModuleHandle instance, int pictureId, bool highlighted,
                  std::span<const RowCell> cells, bool focusRect);
