// Where the keypad's input goes: the focused window, the active top-level window, and
// which window takes over when the active one goes.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

// Focus and activation depend on each other: focusing a window first activates its top-level
// window, and deactivating a window first remembers and then clears its focus. The shared state is
// the window table's focus, active window and z-order, changed under its lock in short blocks.
// Messages are sent between those blocks, because handlers may call back into these functions. The
// recursion ends because activation only ever calls SetFocus with null, which activates nothing.
WindowHandle NextActiveCandidate(WindowHandle except) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  for (WindowHandle w : table.zOrder) {
    if (w == except) continue;
    auto o = table.Find(w);
    // Walking from the front, the first window that could really take keys wins, so hidden,
    // minimized, disabled or dying ones are passed over.
    if (!o || o->destroying || !(o->style & kWsVisible) || o->minimized) continue;
    if (o->screenKind == ScreenKind::kSoftKeyBar || (o->style & kWsDisabled)) continue;
    return w;
  }
  return nullptr;
}

}  // namespace windows

using namespace windows;

WindowHandle SetFocus(WindowHandle window) {
  auto& table = WindowTable::Get();
  WindowHandle old;
  {
    std::lock_guard lock(table.Lock());
    old = table.focus;
  }
  if (window == nullptr) {
    {
      std::lock_guard lock(table.Lock());
      table.focus = nullptr;
    }
    if (old && IsWindow(old)) SendMessage(old, kWmKillFocus, 0, 0);
    table.Touch();
    return old;
  }
  auto object = Object(window);
  // Null here means refusal, but it is also the result when nothing had the focus before.
  if (!object || object->destroying) return nullptr;
  WindowHandle top = TopLevelOf(window);
  if (GetActiveWindow() != top) {
    SetActiveWindow(top);
    std::lock_guard lock(table.Lock());
    // Activation may already have taken the focus from the old window; reading it again avoids a
    // second kWmKillFocus.
    old = table.focus;
  }
  if (old == window) return old;
  {
    std::lock_guard lock(table.Lock());
    table.focus = window;
    // Kept on the top-level window as its record of which control had the focus.
    if (auto t = table.Find(top)) t->lastFocus = window;
  }
  if (old && IsWindow(old)) SendMessage(old, kWmKillFocus, reinterpret_cast<uintptr_t>(window), 0);
  SendMessage(window, kWmSetFocus, reinterpret_cast<uintptr_t>(old), 0);
  table.Touch();
  return old;
}

WindowHandle GetFocus() {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return table.focus;
}

WindowHandle SetActiveWindow(WindowHandle window) {
  auto& table = WindowTable::Get();
  if (window != nullptr) window = TopLevelOf(window);
  WindowHandle old;
  {
    std::lock_guard lock(table.Lock());
    old = table.active;
    if (window != nullptr) {
      auto& z = table.zOrder;
      z.erase(std::remove(z.begin(), z.end(), window), z.end());
      z.insert(z.begin(), window);
      // Moving to the front happens even when the window is already active, and topmost windows
      // are then put ahead of it again.
      KeepTopmostInFront(z);
    }
    if (old == window) return old;
  }
  if (old != nullptr && IsWindow(old)) {
    auto oldObject = Object(old);
    WindowHandle focus = GetFocus();
    {
      std::lock_guard lock(table.Lock());
      // Must be saved before SetFocus(nullptr) below erases it.
      if (focus && TopLevelOf(focus) == old) oldObject->lastFocus = focus;
      // While the old window handles its deactivation, GetActiveWindow returns null.
      table.active = nullptr;
    }
    // The high half of the parameter tells whether the window being left is minimized.
    SendMessage(old, kWmActivate, MakeParam(kWaInactive, oldObject->minimized ? 1 : 0), reinterpret_cast<intptr_t>(window));
    if (focus && TopLevelOf(focus) == old) SetFocus(nullptr);
  }
  {
    std::lock_guard lock(table.Lock());
    table.active = window;
  }
  if (window != nullptr) {
    SendMessage(window, kWmActivate, MakeParam(kWaActive, 0), reinterpret_cast<intptr_t>(old));
  }
  table.Touch();
  OnTopLevelChanged();
  return old;
}

WindowHandle GetActiveWindow() {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return table.active;
}

}  // namespace handset
