// Painting: kWmPaint is sent to a window whose drawing is out of date, the window draws
// between BeginPaint and EndPaint, and what it drew stays as its display list.
#include "WindowSystem.h"
#include "handset/Errors.h"

namespace handset {
namespace windows {

void PaintIfNeeded(WindowHandle window) {
  auto o = Object(window);
  if (!o || o->destroying) return;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    if (!o->needsPaint || o->painting) return;
    // Cleared before the paint so that a procedure which never validates is not painted
    // again and again.
    o->needsPaint = false;
  }
  SendMessage(window, kWmPaint, 0, 0);
}

}  // namespace windows

using namespace windows;

DrawSurface BeginPaint(WindowHandle window, PaintInfo* paint) {
  auto o = Object(window);
  if (!o || paint == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto context = std::make_shared<DeviceContext>();
  std::lock_guard lock(WindowTable::Get().Lock());
  o->needsPaint = false;
  o->painting = context;
  paint->surface = reinterpret_cast<DrawSurface>(context.get());
  paint->paint = Rect{0, 0, o->rect.Width(), o->rect.Height()};
  return paint->surface;
}

bool EndPaint(WindowHandle window, const PaintInfo* paint) {
  auto o = Object(window);
  if (!o || paint == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    if (!o->painting || reinterpret_cast<DrawSurface>(o->painting.get()) != paint->surface) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    o->drawing = std::move(o->painting->ops);
    o->painting.reset();
  }
  WindowTable::Get().Touch();
  return true;
}

bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase) {
  auto o = Object(window);
  if (!o) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    o->needsPaint = true;
  }
  WindowTable::Get().Touch();
  return true;
}

}  // namespace handset
