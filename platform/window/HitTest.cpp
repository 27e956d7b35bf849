// The touch screen's hit test: which window, control and part of a control lie under a
// point of the screen, and the measures (text widths, scroll bars) it shares with the
// descriptions the page draws from.
#include <algorithm>

#include "WindowSystem.h"
#include "handset/Device.h"

namespace handset::windows {

namespace {

bool Shown(const std::shared_ptr<WindowObject>& o) { return o && !o->destroying && (o->style & kWsVisible); }

// The deepest shown child of `parent` whose rectangle holds the point (screen
// coordinates); children are not clipped to their parent, as the screen draws them. The
// last child is drawn on top, so it is asked first.
WindowHandle DeepestChildAt(WindowHandle parent, Point screen) {
  std::vector<WindowHandle> children = ChildWindows(parent);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto o = Object(*it);
    if (!Shown(o)) continue;
    if (WindowHandle deeper = DeepestChildAt(*it, screen)) return deeper;
    Rect r;
    if (GetWindowRect(*it, &r) && Contains(r, screen)) return *it;
  }
  return nullptr;
}

bool Enabled(WindowHandle w) {
  for (WindowHandle at = w; at != nullptr;) {
    auto o = Object(at);
    if (!o) return false;
    if (o->style & kWsDisabled) return false;
    at = o->parent;
  }
  return true;
}

}  // namespace

int ScreenTextWidth(std::u16string_view text) {
  int width = 0;
  for (char16_t c : text) {
    if (c >= 0xDC00 && c < 0xE000) continue;  // the second half of a pair adds nothing
    width += c < 0x0250 ? 7 : 13;
  }
  return width;
}

const char* HitPartName(HitPart part) {
  switch (part) {
    case HitPart::kNothing: return "nothing";
    case HitPart::kDisabled: return "disabled";
    case HitPart::kClient: return "client";
    case HitPart::kSoftKey: return "softkey";
    case HitPart::kMenuItem: return "menuitem";
    case HitPart::kOutsideMenu: return "outsidemenu";
    case HitPart::kListHeader: return "header";
    case HitPart::kListRow: return "row";
    case HitPart::kListCheckBox: return "rowcheckbox";
    case HitPart::kListEmpty: return "belowrows";
    case HitPart::kScrollBefore: return "scrollbefore";
    case HitPart::kScrollThumb: return "scrollthumb";
    case HitPart::kScrollAfter: return "scrollafter";
    case HitPart::kTreeIndent: return "indent";
    case HitPart::kTreeExpander: return "expander";
    case HitPart::kTreeCheckBox: return "checkbox";
    case HitPart::kTreeIcon: return "icon";
    case HitPart::kTreeLabel: return "label";
    case HitPart::kSpinPrevious: return "previous";
    case HitPart::kSpinNext: return "next";
    case HitPart::kSpinText: return "spintext";
    case HitPart::kEditText: return "text";
  }
  return "nothing";
}

ScrollThumb ThumbOf(int length, int total, int shown, int first) {
  ScrollThumb t;
  if (total <= 0 || length <= 0) return t;
  t.length = std::max(std::min(length, 8), static_cast<int>(static_cast<long long>(length) * shown / total));
  t.length = std::min(t.length, length);
  const int room = length - t.length;
  const int range = std::max(1, total - shown);
  t.offset = static_cast<int>(static_cast<long long>(room) * std::clamp(first, 0, range) / range);
  return t;
}

HitPart ScrollPartAt(int at, int length, int total, int shown, int first) {
  ScrollThumb t = ThumbOf(length, total, shown, first);
  if (at < t.offset) return HitPart::kScrollBefore;
  if (at >= t.offset + t.length) return HitPart::kScrollAfter;
  return HitPart::kScrollThumb;
}

JsonValue ScrollBarValue(const Rect& bar, bool vertical, int total, int shown, int first) {
  JsonValue v = JsonValue::Object();
  v["rect"] = RectValue(bar);
  ScrollThumb t = ThumbOf(vertical ? bar.Height() : bar.Width(), total, shown, first);
  v["thumb"] = RectValue(vertical ? Rect{bar.left, bar.top + t.offset, bar.right, bar.top + t.offset + t.length}
                                  : Rect{bar.left + t.offset, bar.top, bar.left + t.offset + t.length, bar.bottom});
  return v;
}

ScreenHit HitTestScreen(Point screen) {
  ScreenHit hit;
  hit.hit.part = HitPart::kNothing;
  if (MenuIsOpen()) {
    hit.hit = MenuHitTest(screen, &hit.level);
    return hit;
  }
  // The bottom of the screen is the active window's soft keys, when it shows them.
  const ScreenSize size = GetScreenSize();
  WindowHandle active = ActiveTopLevel();
  if (active && ShowsSoftKeys(active) && screen.y >= size.height - kSoftKeyBarHeight && screen.y < size.height &&
      screen.x >= 0 && screen.x < size.width) {
    hit.top = active;
    hit.control = active;
    hit.hit = ControlHit{HitPart::kSoftKey, screen.x < size.width / 2 ? 0 : 1, -1};
    return hit;
  }
  std::vector<WindowHandle> z;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    z = WindowTable::Get().zOrder;
  }
  for (WindowHandle w : z) {
    auto o = Object(w);
    if (!Shown(o) || o->minimized || o->screenKind == ScreenKind::kSoftKeyBar) continue;
    WindowHandle control = DeepestChildAt(w, screen);
    Rect r;
    if (control == nullptr && !(GetWindowRect(w, &r) && Contains(r, screen))) continue;
    hit.top = w;
    hit.control = control ? control : w;
    Rect at;
    GetWindowRect(hit.control, &at);
    hit.client = Point{screen.x - at.left, screen.y - at.top};
    if (!Enabled(hit.control)) {
      hit.hit = ControlHit{HitPart::kDisabled, -1, -1};
      return hit;
    }
    auto co = Object(hit.control);
    hit.hit = co && co->data ? co->data->HitTest(hit.control, hit.client) : ControlHit{};
    return hit;
  }
  return hit;
}

}  // namespace handset::windows
