// Routing of the keypad and of taps to the active screen: open menus first, then the
// soft keys and the Back key of the active window, then its focused control. Touches of
// the screen go to what the hit test finds under their point. Input is posted to the
// thread of the active window; the texts of taps and the touches wait here until routed.
#include <map>
#include <mutex>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

bool IsDigit(uint32_t key) { return key >= '0' && key <= '9'; }

bool TapControls(WindowHandle parent, const std::u16string& text) {
  for (WindowHandle child : ChildWindows(parent)) {
    auto o = Object(child);
    if (!o || !(o->style & kWsVisible)) continue;
    if (o->data && !(o->style & kWsDisabled) && o->data->Tap(child, text)) return true;
    if (TapControls(child, text)) return true;
  }
  return false;
}

}  // namespace

WindowHandle ActiveTopLevel() {
  WindowHandle active = GetActiveWindow();
  if (active && IsWindowVisible(active)) return active;
  return NextActiveCandidate(nullptr);
}

void RouteKey(uint32_t key) {
  if (MenuHandleKey(key)) return;
  WindowHandle top = ActiveTopLevel();
  auto topObject = Object(top);
  if (!topObject) return;
  if (key == kVkTSoft1 || key == kVkTSoft2) {
    if (SoftKeyPress(top, key == kVkTSoft1 ? 0 : 1)) return;
  }
  if (key == kVkTBack && topObject->screenKind != ScreenKind::kMessageBox) {
    WindowHandle bar = topObject->bar;
    if (bar && BarOverridesBack(bar)) {
      PostMessage(top, kWmHotKey, 0, static_cast<intptr_t>(MakeParam(kShmbofNoDefault | kShmbofNotify, kVkTBack)));
    } else if (topObject->isDialog) {
      PostMessage(top, kWmCommand, kIdCancel, 0);
    } else {
      // Back on a program's own window sends it behind the others, as the handset does.
      ShowWindow(top, kSwMinimize);
    }
    return;
  }
  WindowHandle target = GetFocus();
  if (!target || TopLevelOf(target) != top) target = top;
  if (topObject->isDialog && target != top && (key == kVkUp || key == kVkDown)) {
    if (!(SendMessage(target, kWmGetDlgCode, key, 0) & kDlgcWantArrows)) {
      MoveDialogFocus(top, key == kVkDown);
      return;
    }
  }
  SendMessage(target, kWmKeyDown, key, 0);
  if (IsWindow(target) && IsDigit(key)) SendMessage(target, kWmChar, key, 0);
  if (IsWindow(target)) SendMessage(target, kWmKeyUp, key, 0);
}

bool RouteText(const std::u16string& text) {
  if (MenuIsOpen()) return false;
  WindowHandle top = ActiveTopLevel();
  WindowHandle target = GetFocus();
  if (!target || TopLevelOf(target) != top) return false;
  // Text is typed into a field only: a focused list or button is no place for it.
  if (!EqualsNoCase(GetClassName(target), kEditClass)) return false;
  for (char16_t c : text) {
    if (!IsWindow(target)) return false;
    SendMessage(target, kWmChar, c, 0);
  }
  return true;
}

bool RouteTap(const std::u16string& text) {
  if (text.empty()) return false;
  if (MenuIsOpen()) return MenuHandleTap(text);
  WindowHandle top = ActiveTopLevel();
  auto topObject = Object(top);
  if (!topObject) return false;
  if (topObject->data && topObject->data->Tap(top, text)) return true;
  if (SoftKeyTap(top, text)) return true;
  if (topObject->doneButton && (text == u"OK" || text == u"ok")) {
    PostMessage(top, kWmCommand, kIdOk, 0);
    return true;
  }
  return TapControls(top, text);
}

namespace {

// The window a press found: it gets the moves and the release of its drag.
WindowHandle pressed = nullptr;

void SendTouch(WindowHandle target, uint32_t message, Point screen) {
  Rect r;
  if (!GetWindowRect(target, &r)) return;
  SendMessage(target, message, 0, PointParam(Point{screen.x - r.left, screen.y - r.top}));
}

}  // namespace

bool RoutePoint(uint32_t action, Point screen) {
  SetPointerPosition(screen);
  if (action == kTouchMove || action == kTouchRelease) {
    if (MenuIsOpen()) return MenuHandlePoint(action, screen);
    WindowHandle target = pressed;
    if (action == kTouchRelease) pressed = nullptr;
    if (!IsWindow(target)) return false;
    SendTouch(target, action == kTouchMove ? kWmMouseMove : kWmLButtonUp, screen);
    return true;
  }
  pressed = nullptr;
  if (MenuIsOpen()) return MenuHandlePoint(action, screen);
  ScreenHit hit = HitTestScreen(screen);
  switch (hit.hit.part) {
    case HitPart::kNothing:
    case HitPart::kDisabled:
      return false;
    case HitPart::kSoftKey:
      // A key acts when tapped; a drag that starts on it does nothing.
      if (action == kTouchTap) PressSoftKey(hit.top, hit.hit.item);
      return true;
    default:
      break;
  }
  // A tap on a window behind the active one brings it forward first.
  if (GetActiveWindow() != hit.top) SetActiveWindow(hit.top);
  SendTouch(hit.control, kWmLButtonDown, screen);
  if (action == kTouchPress) {
    pressed = hit.control;
    return true;
  }
  if (IsWindow(hit.control)) SendTouch(hit.control, kWmLButtonUp, screen);
  return true;
}

namespace {

std::mutex tapLock;
Point pointer;  // where the last tap touched, under tapLock
std::map<uintptr_t, std::u16string> pendingTaps;
std::map<uintptr_t, PendingTouch> pendingTouches;
std::map<uintptr_t, bool> tapOutcomes;
uintptr_t nextTap = 1;

}  // namespace

uintptr_t StoreTouch(PendingTouch touch) {
  std::lock_guard lock(tapLock);
  uintptr_t id = nextTap++;
  pendingTouches[id] = touch;
  return id;
}

std::optional<PendingTouch> TakeTouch(uintptr_t id) {
  std::lock_guard lock(tapLock);
  auto it = pendingTouches.find(id);
  if (it == pendingTouches.end()) return std::nullopt;
  PendingTouch touch = it->second;
  pendingTouches.erase(it);
  return touch;
}

bool PostInput(uint32_t kind, uintptr_t wParam) {
  EnsureMessageQueue();
  ThreadId thread = CurrentThreadId();
  WindowHandle active = GetActiveWindow();
  if (!active) active = NextActiveCandidate(nullptr);
  if (auto o = Object(active)) thread = o->thread;
  return PostThreadMessage(thread, kind, wParam, 0);
}

uintptr_t StoreTapText(std::u16string text) {
  std::lock_guard lock(tapLock);
  uintptr_t id = nextTap++;
  pendingTaps[id] = std::move(text);
  return id;
}

std::u16string TakeTapText(uintptr_t id) {
  std::lock_guard lock(tapLock);
  auto it = pendingTaps.find(id);
  if (it == pendingTaps.end()) return {};
  std::u16string text = std::move(it->second);
  pendingTaps.erase(it);
  return text;
}

void RecordTapOutcome(uintptr_t id, bool matched) {
  std::lock_guard lock(tapLock);
  tapOutcomes[id] = matched;
  // Outcomes nobody asked for are not kept for ever.
  while (tapOutcomes.size() > 64) tapOutcomes.erase(tapOutcomes.begin());
}

bool TapPending(uintptr_t id) {
  std::lock_guard lock(tapLock);
  return pendingTaps.count(id) > 0 || pendingTouches.count(id) > 0;
}

std::optional<bool> TapOutcome(uintptr_t id) {
  std::lock_guard lock(tapLock);
  auto it = tapOutcomes.find(id);
  if (it == tapOutcomes.end()) return std::nullopt;
  return it->second;
}

void SetPointerPosition(Point screen) {
  std::lock_guard lock(tapLock);
  pointer = screen;
}

}  // namespace handset::windows

namespace handset {

using namespace windows;

Point GetMessagePos() {
  std::lock_guard lock(tapLock);
  return pointer;
}

bool ScreenToClient(WindowHandle window, Point* point) {
  Rect r;
  if (point == nullptr || !GetWindowRect(window, &r)) return false;
  point->x -= r.left;
  point->y -= r.top;
  return true;
}

bool PressKey(uint32_t virtualKey) { return PostInput(kInputKey, virtualKey); }


bool TapText(std::u16string_view text) {
  uintptr_t id = StoreTapText(std::u16string(text));
  return PostInput(kInputTap, id);
}

bool TouchScreen(uint32_t action, Point screen) {
  if (action > kTouchRelease) return false;
  uintptr_t id = StoreTouch(PendingTouch{action, screen});
  return PostInput(kInputPoint, id);
}

bool TypeText(std::u16string_view text) {
  uintptr_t id = StoreTapText(std::u16string(text));
  return PostInput(kInputText, id);
}

}  // namespace handset
