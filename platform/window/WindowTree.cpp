// The window tree: creation and destruction, parents and owners, children and the order
// of the top-level windows.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

// Builds windows, links them into the tree and takes them down again. Creation looks up the class,
// fills in an object, lets `prepare` adjust it, adds it to the table, links it to its parent or
// the stacking order, and only then sends kWmCreate. Destruction runs owned windows first, then
// the window's own kWmDestroy, then its children, and unlinks last. A child has a parent and sits
// in that parent's list; a top-level window may have an owner and sits in the stacking order.
// Procedures can call back at any step, so lists are copied before they are walked.
WindowHandle CreateWindowWith(const CreateArgs& args, const std::function<void(WindowObject&)>& prepare) {
  EnsureBuiltInClasses();
  std::u16string entryName;
  WindowClass entryClass;
  if (!FindClass(args.className, &entryName, &entryClass)) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  const bool child = (args.style & kWsChild) != 0;
  auto parentObject = Object(args.parent);
  // A child needs a living parent in this process, since its default size and its place in the
  // tree come from there.
  if (child && !parentObject) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto object = std::make_shared<WindowObject>();
  object->className = entryName;
  object->procedure = entryClass.procedure;
  object->classStyle = entryClass.style;
  object->instance = args.instance ? args.instance : entryClass.instance;
  object->text = std::u16string(args.text);
  object->style = args.style;
  object->exStyle = args.exStyle;
  object->thread = CurrentThreadId();
  EnsureMessageQueue();
  Rect area = child ? Rect{0, 0, parentObject->rect.Width(), parentObject->rect.Height()} : WorkArea();
  // Each value falls back on its own. In a parent 240 wide, a child with x 10 and the default
  // width keeps the full 240 and so reaches to 250.
  int x = args.x == kUseDefault ? area.left : args.x;
  int y = args.y == kUseDefault ? area.top : args.y;
  int w = args.width == kUseDefault ? area.Width() : args.width;
  int h = args.height == kUseDefault ? area.Height() : args.height;
  object->rect = Rect{x, y, x + w, y + h};
  if (child) {
    object->parent = args.parent;
    object->id = args.id;
  } else {
    // Ownership is between top-level windows: given a button as parent, the new window is owned by
    // the window the button is in.
    object->owner = args.parent ? TopLevelOf(args.parent) : nullptr;
  }
  // Runs before the object is in the table, so no other thread can see it half filled in. Its
  // handle is still null at this point.
  if (prepare) prepare(*object);
  auto& table = WindowTable::Get();
  WindowHandle handle = table.Add(object);
  {
    std::lock_guard lock(table.Lock());
    if (child) {
      parentObject->children.push_back(handle);
    } else {
      table.zOrder.insert(table.zOrder.begin(), handle);
    }
  }
  // Terminated copies for CreateInfo, which holds bare pointers. They last until this function
  // returns, so a procedure that needs the strings later must copy them.
  std::u16string className(entryName), text(args.text);
  CreateInfo info{args.createParam, object->instance, args.parent, x, y, w, h, args.style, text.c_str(), className.c_str()};
  // A result of -1 refuses the creation. The window already has its handle and links, so it goes
  // through the full DestroyWindow; the error is set afterwards so that nothing in there
  // overwrites it.
  if (CallProcedure(handle, kWmCreate, 0, reinterpret_cast<intptr_t>(&info)) == -1) {
    DestroyWindow(handle);
    SetLastError(kErrorGeneric);
    return nullptr;
  }
  // The procedure may have destroyed its own window during kWmCreate, in which case there is no
  // handle to return.
  if (!IsWindow(handle)) return nullptr;
  if (!child && (object->style & kWsVisible) && !(args.exStyle & kWsExNoActivate)) SetActiveWindow(handle);
  if (!child) OnTopLevelChanged();
  return handle;
}

}  // namespace windows

using namespace windows;


WindowHandle CreateWindow(std::u16string_view className, std::u16string_view text, uint32_t style, int x, int y,
                          int width, int height, WindowHandle parent, int id, ModuleHandle instance,
                          void* createParam, uint32_t exStyle) {
  CreateArgs args;
  args.className = className;
  args.text = text;
  args.style = style;
  args.exStyle = exStyle;
  args.x = x;
  args.y = y;
  args.width = width;
  args.height = height;
  args.parent = parent;
  args.id = id;
  args.instance = instance;
  args.createParam = createParam;
  return CreateWindowWith(args, nullptr);
}

bool DestroyWindow(WindowHandle window) {
  auto object = Object(window);
  auto& table = WindowTable::Get();
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard lock(table.Lock());
    // Ends repeated calls, such as a procedure that calls DestroyWindow from its own kWmDestroy;
    // they report success while the first call finishes the work.
    if (object->destroying) return true;
    object->destroying = true;
  }
  // Owned windows (its soft-key bar, its dialogs) go first.
  for (auto& other : table.All()) {
    if (other->owner == window && !other->destroying) DestroyWindow(other->handle);
  }
  KillWindowTimers(window);
  // Sent while the children and the table entry still exist, so the procedure can read its
  // controls one last time.
  CallProcedure(window, kWmDestroy, 0, 0);
  std::vector<WindowHandle> children;
  {
    std::lock_guard lock(table.Lock());
    // A copy, because each child erases itself from the parent's list as it goes.
    children = object->children;
  }
  for (WindowHandle child : children) DestroyWindow(child);
  bool wasActive = false;
  bool topLevel = object->parent == nullptr;
  {
    std::lock_guard lock(table.Lock());
    // A top-level window has a null parent, which is never in the table, so this step is skipped
    // for it.
    if (auto parent = table.Find(object->parent)) {
      auto& c = parent->children;
      c.erase(std::remove(c.begin(), c.end(), window), c.end());
    }
    table.zOrder.erase(std::remove(table.zOrder.begin(), table.zOrder.end(), window), table.zOrder.end());
    if (table.focus == window) table.focus = nullptr;
    if (table.active == window) {
      table.active = nullptr;
      wasActive = true;
    }
    for (auto& other : table.All()) {
      // Clears remembered focus, so that a window activated later does not hand the focus to a
      // handle that is gone.
      if (other->lastFocus == window) other->lastFocus = nullptr;
    }
    table.Remove(window);
  }
  if (wasActive) {
    // The owner of a closing modal dialog or message box comes back, as on the handset;
    // otherwise the window below takes over.
    WindowHandle next = nullptr;
    // `object` is still readable after the removal because this function shares its ownership.
    auto owner = (object->modal || object->screenKind == ScreenKind::kMessageBox) ? Object(object->owner) : nullptr;
    if (owner) {
      // An owner that is still disabled is passed over, so whoever disabled it for a modal window
      // has to enable it before destroying that window, or another window becomes active.
      if (!owner->destroying && (owner->style & kWsVisible) && !(owner->style & kWsDisabled) && !owner->minimized)
        next = object->owner;
    }
    if (next == nullptr) next = NextActiveCandidate(nullptr);
    if (next) SetActiveWindow(next);
  }
  if (topLevel) OnTopLevelChanged();
  return true;
}

WindowHandle GetParent(WindowHandle window) {
  auto o = Object(window);
  if (!o) return nullptr;
  // A result does not prove that the window is a child: for a top-level window it is the owner.
  return o->parent ? o->parent : o->owner;
}

WindowHandle GetWindow(WindowHandle window, uint32_t relation) {
  auto o = Object(window);
  if (!o) return nullptr;
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  switch (relation) {
    case kGwChild: return o->children.empty() ? nullptr : o->children.front();
    case kGwOwner: return o->owner;
    case kGwHwndNext:
    case kGwHwndPrev: {
      // Siblings are the parent's children in list order or, without a parent, the top-level
      // windows from front to back. In A B C, the next of B is C, behind it, and the previous is
      // A; both ends give null.
      const std::vector<WindowHandle>* siblings = &table.zOrder;
      if (auto p = table.Find(o->parent)) siblings = &p->children;
      auto it = std::find(siblings->begin(), siblings->end(), window);
      if (it == siblings->end()) return nullptr;
      if (relation == kGwHwndNext) return (it + 1) == siblings->end() ? nullptr : *(it + 1);
      return it == siblings->begin() ? nullptr : *(it - 1);
    }
  }
  return nullptr;
}

std::vector<WindowHandle> ChildWindows(WindowHandle parent) {
  auto o = Object(parent);
  if (!o) return {};
  std::lock_guard lock(WindowTable::Get().Lock());
  return o->children;
}

bool EnumChildWindows(WindowHandle parent, WindowVisitor visit, intptr_t context) {
  for (WindowHandle child : ChildWindows(parent)) {
    // The list is a snapshot, so a child destroyed by an earlier visit may still be in it.
    if (!IsWindow(child)) continue;
    if (!visit(child, context)) return false;
    // Goes depth first, each child before its own children. A false from the visitor passes up
    // through all levels and ends the whole walk.
    if (!EnumChildWindows(child, visit, context)) return false;
  }
  return true;
}

std::vector<WindowHandle> TopLevelWindows() {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  // A copy, frontmost first, with hidden and minimized windows included.
  return table.zOrder;
}

}  // namespace handset
