// The wrapped list procedure that paints the background picture of an empty list.
#include "ListBackground.h"

#include <map>
#include <mutex>


namespace {

struct Background {
  handset::WindowProcedure original = nullptr;
  handset::ModuleHandle instance = nullptr;
  int picture = 0;
};

std::mutex g_lock;
std::map<handset::WindowHandle, Background>& Backgrounds() {
  static auto* backgrounds = new std::map<handset::WindowHandle, Background>();
  return *backgrounds;
}

intptr_t ListBackgroundProc(handset::WindowHandle list, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Background background;
  {
    std::lock_guard hold(g_lock);
    auto it = Backgrounds().find(list);
    if (it == Backgrounds().end()) return handset::DefWindowProc(list, message, wParam, lParam);
    background = it->second;
    if (message == handset::kWmDestroy) Backgrounds().erase(it);
  }
  if (message == handset::kWmPaint && handset::ListViewGetItemCount(list) == 0) {
    handset::PaintInfo paint;
    handset::DrawSurface surface = handset::BeginPaint(list, &paint);
    if (surface != nullptr) {
      handset::Rect area = paint.paint;
      area.top += kListHeaderHeight;
      handset::DrawPicture(surface, background.instance, background.picture, area);
      handset::EndPaint(list, &paint);
    }
    return 0;
  }
  intptr_t result = handset::CallWindowProc(background.original, list, message, wParam, lParam);
  // Rows come and go: the list paints again, with or without the background.
  if (message == handset::kLvmInsertItem || message == handset::kLvmDeleteItem ||
      message == handset::kLvmDeleteAllItems) {
    handset::InvalidateRect(list, nullptr, true);
  }
  return result;
}

}  // namespace

bool AttachListBackground(handset::WindowHandle list, handset::ModuleHandle instance, int pictureId) {
  if (!handset::IsWindow(list)) return false;
  std::lock_guard hold(g_lock);
  auto original = reinterpret_cast<handset::WindowProcedure>(
      handset::SetWindowLong(list, handset::kGwlWndProc, reinterpret_cast<intptr_t>(&ListBackgroundProc)));
  Backgrounds()[list] = Background{original, instance, pictureId};
  return true;
}

std::vector<RowCell> ListRowCells(const handset::DrawItemInfo& item, std::span<const int> widths, int margin) {
  std::vector<RowCell> cells;
  int left = item.rect.left;
  for (size_t column = 0; column < widths.size(); ++column) {
    cells.push_back({{left + margin, item.rect.top, left + widths[column] - margin, item.rect.bottom},
                     handset::ListViewGetItemText(item.item, item.itemId, static_cast<int>(column))});
    left += widths[column];
  }
  return cells;
}

void PaintListRow(const handset::DrawItemInfo& item, handset::ModuleHandle instance, int pictureId, bool highlighted,
                  std::span<const RowCell> cells, bool focusRect) {
  if (pictureId) {
    handset::DrawPicture(item.surface, instance, pictureId, item.rect);
  } else {
    handset::FillRect(item.surface, item.rect, handset::GetSysColor(handset::kColorWindow));
  }
  if (highlighted) handset::FillRect(item.surface, item.rect, handset::GetSysColor(handset::kColorHighlight));
  handset::SetTextColor(item.surface,
                        handset::GetSysColor(highlighted ? handset::kColorHighlightText : handset::kColorWindowText));
  for (const RowCell& cell : cells) {
    handset::DrawText(item.surface, cell.text, cell.rect,
                      handset::kDtLeft | handset::kDtSingleLine | handset::kDtVCenter | handset::kDtNoPrefix);
  }
  if (focusRect) handset::DrawFocusRect(item.surface, item.rect);
}
