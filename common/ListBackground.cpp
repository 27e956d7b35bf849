// The wrapped list procedure that paints the background picture of an empty list.
#include "ListBackground.h"

#include <map>
#include <mutex>

#include "handset/Controls.h"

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
