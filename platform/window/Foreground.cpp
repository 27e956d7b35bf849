// Finding top-level windows by class and title and bringing one to the front, in this
// process and, through the shell, across the device.
#include "WindowSystem.h"
#include "handset/Errors.h"

namespace handset {

using namespace windows;

WindowHandle FindWindow(std::u16string_view className, std::u16string_view title) {
  for (WindowHandle w : TopLevelWindows()) {
    auto o = Object(w);
    if (!o || o->destroying || o->screenKind == ScreenKind::kSoftKeyBar) continue;
    if (!className.empty() && !EqualsNoCase(o->className, className)) continue;
    if (!title.empty() && o->text != title) continue;
    return w;
  }
  return ShellFindWindow(className, title);
}

bool SetForegroundWindow(WindowHandle window) {
  if (window != nullptr && !IsLocalHandle(window)) return ShellBringToFront(window);
  WindowHandle top = TopLevelOf(window);
  auto o = Object(top);
  if (!o) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (o->minimized || !(o->style & kWsVisible)) ShowWindow(top, kSwShow);
  SetActiveWindow(top);
  // Windows it owns (a dialog over it) stay in front of it.
  for (auto& other : WindowTable::Get().All()) {
    if (other->owner == top && other->screenKind != ScreenKind::kSoftKeyBar && (other->style & kWsVisible)) {
      SetActiveWindow(other->handle);
    }
  }
  ShellBringToFront(top);
  return true;
}

WindowHandle GetForegroundWindow() {
  if (WindowHandle remote = ShellForegroundWindow()) return remote;
  return GetActiveWindow();
}

}  // namespace handset
