// A window's own record and the screen description its program publishes to the shell, as
// the window system keeps them; its tests look at both.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "handset/Json.h"
#include "handset/Window.h"

// The record itself stays inside the library (WindowSystem.h).
namespace handset::windows {
struct WindowObject;
}  // namespace handset::windows

#pragma GCC visibility push(default)

namespace handset::windows {

// The window object if `handle` is a live window of this process.
std::shared_ptr<WindowObject> Object(WindowHandle handle);
// The screen description of a top-level window and what it holds (Describe.cpp).
JsonValue DescribeTopLevel(WindowHandle window);
// A rectangle as the screen reads it: [left, top, width, height].
JsonValue RectValue(const Rect& r);
// The rectangle RectValue wrote; nullopt when `v` is no array of four numbers.
std::optional<Rect> RectFromValue(const JsonValue& v);

// Whether a point lies inside a rectangle (its right and bottom edges outside).
inline bool Contains(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// How wide the screen draws a text in its 13-pixel font, as the window system and the
// shell lay out menus, message boxes, bubbles and edit carets: 7 pixels a character of
// the Latin range, 13 for every other (the Chinese characters are square).
int ScreenTextWidth(std::u16string_view text);

// What lies under a point of the screen, as the touch screen finds it: the open menu
// first, then the soft keys of the active window, then the top-level windows in z-order,
// the deepest visible child under the point, and the part of that control.
enum class HitPart : uint8_t {
  kNothing,       // no window of this process lies there
  kDisabled,      // a window that takes no input now (the owner of a modal box)
  kClient,        // a window or control without parts of its own at that point
  kSoftKey,       // item: the key (0 the left one, 1 the right one)
  kMenuItem,      // level and item: the item's position in its menu
  kOutsideMenu,   // a menu is open and the point lies outside all its levels
  kListHeader,    // subItem: the column
  kListRow,       // item: the row, subItem: the column
  kListCheckBox,  // item: the row
  kListEmpty,     // below the last row
  kScrollBefore,  // item: 0 the vertical bar, 1 the horizontal bar; before its thumb
  kScrollThumb,
  kScrollAfter,
  kTreeIndent,    // item: the shown row
  kTreeExpander,
  kTreeCheckBox,
  kTreeIcon,
  kTreeLabel,
  kSpinPrevious,  // a spin list's or spinner's arrows, and the text between them
  kSpinNext,
  kSpinText,
  kEditText,      // item: the caret position the point gives
};
const char* HitPartName(HitPart part);

struct ControlHit {
  HitPart part = HitPart::kClient;
  int item = -1;
  int subItem = -1;
};

struct ScreenHit {
  WindowHandle top = nullptr;      // the top-level window
  WindowHandle control = nullptr;  // the deepest window under the point (top when none)
  Point client;                    // the point in the client coordinates of `control`
  ControlHit hit;
  int level = -1;                  // the menu level (kMenuItem)
};
ScreenHit HitTestScreen(Point screen);

}  // namespace handset::windows

#pragma GCC visibility pop
