// Descriptions of what this process shows: its top-level windows with their controls,
// texts, states, rows, focus and soft keys, and the open popup menu. The shell renders
// the screen from them; they are built on the windows' own thread.
#include "WindowSystem.h"
#include "handset/internal/ConnectionToShell.h"

namespace handset::windows {

namespace {

const char* KindOf(const std::u16string& className) {
  if (EqualsNoCase(className, kStaticClass)) return "static";
  if (EqualsNoCase(className, kEditClass)) return "edit";
  if (EqualsNoCase(className, kButtonClass)) return "button";
  if (EqualsNoCase(className, kListBoxClass)) return "spinlist";
  if (EqualsNoCase(className, kUpDownClass)) return "spinner";
  if (EqualsNoCase(className, kListViewClass)) return "listview";
  if (EqualsNoCase(className, kTreeViewClass)) return "tree";
  if (EqualsNoCase(className, kProgressClass)) return "progress";
  if (EqualsNoCase(className, kHtmlViewClass)) return "html";
  return "window";
}

// Describes a control and, by calling itself, everything below it. The origin is the top-level
// window's rectangle and is handed down unchanged, so a nested control is also placed relative to
// that window and not to its parent: with the window at 0,26, a control at 10,46 on the screen is
// reported at 10,20.
JsonValue DescribeControl(WindowHandle control, const Rect& origin, WindowHandle focus) {
  auto o = Object(control);
  JsonValue c = JsonValue::Object();
  // A window that no longer exists gives an empty object, which the caller still adds to its list.
  if (!o) return c;
  c["kind"] = KindOf(o->className);
  c["class"] = o->className;
  c["id"] = o->id;
  c["text"] = o->text;
  Rect r;
  GetWindowRect(control, &r);
  c["rect"] = RectValue(Rect{r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top});
  c["visible"] = (o->style & kWsVisible) != 0;
  if (o->style & kWsDisabled) c["disabled"] = true;
  if (control == focus) c["focused"] = true;
  // Comes after the common fields so that the control's own data can replace them: a check box
  // turns the kind "button" into "checkbox".
  if (o->data) o->data->Describe(control, c);
  // Painting comes first so that the drawing copied below is up to date; the table's lock is taken
  // only for the copy.
  PaintIfNeeded(control);
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    if (o->drawing.Size() > 0) c["drawing"] = o->drawing;
  }
  std::vector<WindowHandle> children = ChildWindows(control);
  if (!children.empty()) {
    JsonValue list = JsonValue::Array();
    for (WindowHandle child : children) list.Push(DescribeControl(child, origin, focus));
    c["children"] = std::move(list);
  }
  return c;
}

}  // namespace

// Written as left, top, width and height, not as two corners: a rectangle from 10,20 to 110,50
// becomes [10, 20, 100, 30]. RectFromValue adds the sizes back, so the two must change together.
JsonValue RectValue(const Rect& r) {
  JsonValue v = JsonValue::Array();
  v.Push(r.left);
  v.Push(r.top);
  v.Push(r.Width());
  v.Push(r.Height());
  return v;
}

std::optional<Rect> RectFromValue(const JsonValue& v) {
  // Anything but an array of exactly four entries gives no rectangle, and the caller chooses what
  // to use instead.
  if (!v.IsArray() || v.Size() != 4) return std::nullopt;
  const int left = static_cast<int>(v[0].AsInt()), top = static_cast<int>(v[1].AsInt());
  return Rect{left, top, left + static_cast<int>(v[2].AsInt()), top + static_cast<int>(v[3].AsInt())};
}

const char* ScreenKindName(ScreenKind kind) {
  switch (kind) {
    case ScreenKind::kWindow: return "window";
    case ScreenKind::kDialog: return "dialog";
    case ScreenKind::kMessageBox: return "messagebox";
    case ScreenKind::kSoftKeyBar: return "softkeybar";
  }
  // Reached only by a value outside the named kinds, which is then described as a plain window.
  return "window";
}

JsonValue DescribeTopLevel(WindowHandle window) {
  auto o = Object(window);
  JsonValue w = JsonValue::Object();
  if (!o) return w;
  w["handle"] = HandleText(window);
  w["kind"] = ScreenKindName(o->screenKind);
  w["class"] = o->className;
  w["title"] = o->text;
  w["visible"] = (o->style & kWsVisible) != 0;
  if (o->minimized) w["minimized"] = true;
  if (o->exStyle & kWsExTopmost) w["topmost"] = true;
  if (o->style & kWsDisabled) w["disabled"] = true;
  if (o->doneButton) w["done"] = true;
  w["active"] = GetActiveWindow() == window;
  w["rect"] = RectValue(o->rect);
  PaintIfNeeded(window);
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    if (o->drawing.Size() > 0) w["drawing"] = o->drawing;
  }
  // Asked once and passed down, so all controls of the window are compared with the same focus.
  WindowHandle focus = GetFocus();
  JsonValue controls = JsonValue::Array();
  for (WindowHandle child : ChildWindows(window)) controls.Push(DescribeControl(child, o->rect, focus));
  w["controls"] = std::move(controls);
  if (o->data) o->data->Describe(window, w);
  // The soft keys are described as part of the window that has the bar, which is why
  // DescribeProcess leaves the bars out of its own list.
  if (o->bar) {
    JsonValue keys;
    DescribeSoftKeys(o->bar, keys);
    w["softkeys"] = std::move(keys);
  }
  return w;
}

JsonValue DescribeProcess() {
  JsonValue p = JsonValue::Object();
  p["pid"] = static_cast<unsigned long long>(CurrentProcessId());
  JsonValue windows = JsonValue::Array();
  for (WindowHandle w : TopLevelWindows()) {
    auto o = Object(w);
    // A window may have gone since the list was taken or be in the middle of its destruction;
    // neither is shown.
    if (!o || o->destroying || o->screenKind == ScreenKind::kSoftKeyBar) continue;
    windows.Push(DescribeTopLevel(w));
  }
  p["windows"] = std::move(windows);
  WindowHandle active = GetActiveWindow();
  // The key is present even when no window is active; it then holds a default-made value instead
  // of a handle's text.
  p["active"] = active ? JsonValue(HandleText(active)) : JsonValue();
  JsonValue menu;
  DescribeOpenMenu(menu);
  p["menu"] = std::move(menu);
  return p;
}

}  // namespace handset::windows
