// A window's own record and the screen description its program publishes to the shell, as
// the window system keeps them; its tests look at both.
#pragma once
#include <memory>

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

}  // namespace handset::windows

#pragma GCC visibility pop
