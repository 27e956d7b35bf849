// Where windows are and whether they show: showing, hiding and minimizing, moves and
// sizes, the stacking of top-level windows and the screen's metrics.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

// Moves, sizes, stacks, shows and hides windows, then tells their procedures and the shell.
// SetWindowPos is the combined entry: it restacks first, then goes through MoveWindow, then
// ShowWindow. Window state is changed under the table's lock, but procedures are called after the
// lock is released, because they may call back into these functions. The table's change count is
// raised after such changes. A child's rectangle is relative to its parent, so GetWindowRect has
// to add up the chain.
bool IsAncestor(WindowHandle ancestor, WindowHandle window) {
  for (WindowHandle w = window; w != nullptr;) {
    if (w == ancestor) return true;
    auto o = Object(w);
    if (!o) return false;
    w = o->parent;
  }
  return false;
}

void KeepTopmostInFront(std::vector<WindowHandle>& z) {
  // A stable partition keeps the order inside both groups: with B and D topmost, A B C D becomes B
  // D A C. A handle no longer in the table counts as not topmost. The caller holds the lock when
  // `z` is the shared list.
  std::stable_partition(z.begin(), z.end(), [](WindowHandle w) {
    auto o = WindowTable::Get().Find(w);
    return o && (o->exStyle & kWsExTopmost);
  });
}

}  // namespace windows

using namespace windows;

bool ShowWindow(WindowHandle window, int command) {
  auto object = Object(window);
  if (!object) return false;
  auto& table = WindowTable::Get();
  bool was;
  {
    std::lock_guard lock(table.Lock());
    // Read before anything changes: it is the return value, and it keeps kWmShowWindow from being
    // sent when the visibility stays the same.
    was = (object->style & kWsVisible) != 0;
  }
  const bool topLevel = object->parent == nullptr;
  switch (command) {
    case kSwHide: {
      {
        std::lock_guard lock(table.Lock());
        object->style &= ~kWsVisible;
      }
      if (was) CallProcedure(window, kWmShowWindow, 0, 0);
      // A hidden window must not stay active or keep the focus. A top-level window passes
      // activation to the next candidate, or to none; a child only clears the focus, and only when
      // the focus is on it or inside it.
      if (topLevel && GetActiveWindow() == window) {
        WindowHandle next = NextActiveCandidate(window);
        SetActiveWindow(next);
      } else if (!topLevel && table.focus != nullptr && IsAncestor(window, table.focus)) {
        SetFocus(nullptr);
      }
      break;
    }
    case kSwMinimize: {
      if (!topLevel) break;
      {
        std::lock_guard lock(table.Lock());
        object->minimized = true;
        // A minimized window keeps the visible style, so IsWindowVisible still answers true for
        // it; what sets it apart is the flag and its place at the very back of the stack.
        object->style |= kWsVisible;
        auto& z = table.zOrder;
        z.erase(std::remove(z.begin(), z.end(), window), z.end());
        z.push_back(window);
      }
      if (GetActiveWindow() == window) SetActiveWindow(NextActiveCandidate(window));
      CallProcedure(window, kWmSize, kSizeMinimized, 0);
      break;
    }
    // Any command other than hide and minimize shows the window and also restores it if it was
    // minimized.
    default: {
      bool wasMinimized;
      {
        std::lock_guard lock(table.Lock());
        object->style |= kWsVisible;
        wasMinimized = object->minimized;
        object->minimized = false;
      }
      if (!was) CallProcedure(window, kWmShowWindow, 1, 0);
      // Minimizing leaves the rectangle alone, so the size to report on restoring is still there.
      if (wasMinimized) CallProcedure(window, kWmSize, kSizeRestored, MakeParam(object->rect.Width(), object->rect.Height()));
      if (topLevel && command != kSwShowNoActivate) SetActiveWindow(window);
      break;
    }
  }
  table.Touch();
  if (topLevel) OnTopLevelChanged();
  return was;
}

bool IsWindowVisible(WindowHandle window) {
  // A window counts as visible only if every window up its parent chain is too: a visible button
  // in a hidden panel gives false. Owners are not looked at. Null skips the loop and gives false.
  for (WindowHandle w = window; w != nullptr;) {
    auto o = Object(w);
    if (!o || !(o->style & kWsVisible)) return false;
    w = o->parent;
  }
  return window != nullptr;
}

bool UpdateWindow(WindowHandle window) {
  if (!IsWindow(window)) return false;
  PaintIfNeeded(window);
  return true;
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  auto object = Object(window);
  if (!object) return false;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    const Rect old = object->rect;
    object->rect = Rect{x, y, x + width, y + height};
    // A class that asks for redraws paints again when its width or height changes.
    if (((object->classStyle & kCsHRedraw) && old.Width() != width) ||
        ((object->classStyle & kCsVRedraw) && old.Height() != height))
      object->needsPaint = true;
  }
  // Both messages go out even when the position or size is unchanged, so a procedure must not take
  // them as proof of a change.
  CallProcedure(window, kWmMove, 0, static_cast<intptr_t>(MakeParam(x, y)));
  CallProcedure(window, kWmSize, kSizeRestored, static_cast<intptr_t>(MakeParam(width, height)));
  WindowTable::Get().Touch();
  return true;
}

bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  auto object = Object(window);
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  auto& table = WindowTable::Get();
  if (!(flags & kSwpNoZOrder) && object->parent == nullptr) {
    std::lock_guard lock(table.Lock());
    if (insertAfter == kHwndTopmost) object->exStyle |= kWsExTopmost;
    else if (insertAfter == kHwndNoTopmost) object->exStyle &= ~kWsExTopmost;
    auto& z = table.zOrder;
    z.erase(std::remove(z.begin(), z.end(), window), z.end());
    if (insertAfter == kHwndBottom) z.push_back(window);
    else z.insert(z.begin(), window);
    // The partition has the last word on the position. With T topmost in T A B, sending T to the
    // bottom gives A B T and then T A B again; a plain window brought to the front lands just
    // behind the topmost ones.
    KeepTopmostInFront(z);
  }
  // With only one of the two flags set, the other half comes from the current rectangle. A window
  // at 10,5 resized to 50 by 20 with kSwpNoMove ends as 10,5,60,25.
  if ((flags & (kSwpNoMove | kSwpNoSize)) != (kSwpNoMove | kSwpNoSize)) {
    Rect r = object->rect;
    int nx = (flags & kSwpNoMove) ? r.left : x;
    int ny = (flags & kSwpNoMove) ? r.top : y;
    int nw = (flags & kSwpNoSize) ? r.Width() : width;
    int nh = (flags & kSwpNoSize) ? r.Height() : height;
    MoveWindow(window, nx, ny, nw, nh);
  }
  // With both flags given, the window is shown and then hidden, so hiding wins.
  if (flags & kSwpShowWindow) ShowWindow(window, (flags & kSwpNoActivate) ? kSwShowNoActivate : kSwShow);
  if (flags & kSwpHideWindow) ShowWindow(window, kSwHide);
  table.Touch();
  if (object->parent == nullptr) OnTopLevelChanged();
  return true;
}

int GetSystemMetrics(int index) {
  ScreenSize screen = GetScreenSize();
  switch (index) {
    case kSmCxScreen: return screen.width;
    case kSmCyScreen: return screen.height;
    case kSmCxIcon:
    case kSmCyIcon: return 32;
    case kSmCxSmIcon:
    case kSmCySmIcon: return 16;
  }
  return 0;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  // Another process's window is not in this table, so its rectangle comes from the shell. If the
  // shell has none, the result is false and `*rect` is left as it was.
  if (rect != nullptr && window != nullptr && !IsLocalHandle(window)) {
    auto remote = ShellWindowRect(window);
    if (remote) *rect = *remote;
    return remote.has_value();
  }
  auto object = Object(window);
  if (!object || rect == nullptr) return false;
  std::lock_guard lock(WindowTable::Get().Lock());
  Rect r = object->rect;
  // Turns parent-relative coordinates into screen ones by adding each parent's left and top: a
  // child at left 5, in a panel at 10, in a window at 100, gives 115. The right and bottom edges
  // shift by the same amounts, so the size stays.
  for (WindowHandle p = object->parent; p != nullptr;) {
    auto po = WindowTable::Get().Find(p);
    if (!po) break;
    r.left += po->rect.left;
    r.right += po->rect.left;
    r.top += po->rect.top;
    r.bottom += po->rect.top;
    p = po->parent;
  }
  *rect = r;
  return true;
}

// The client area is the whole window with its origin moved to 0,0; nothing is taken off for a
// frame or bar.
bool GetClientRect(WindowHandle window, Rect* rect) {
  auto object = Object(window);
  if (!object || rect == nullptr) return false;
  std::lock_guard lock(WindowTable::Get().Lock());
  *rect = Rect{0, 0, object->rect.Width(), object->rect.Height()};
  return true;
}

}  // namespace handset
