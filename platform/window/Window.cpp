// Window objects of this process: classes, creation and destruction, their fields and
// tree, focus and activation, sending, posting and dispatching messages.
#include <algorithm>
#include <atomic>
#include <map>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

namespace {

// Keeps the windows of this process and moves messages between them. WindowTable owns the objects
// by handle, together with the stacking order, the focus and the active window, all under one lock
// that the same thread may take again. Creation, destruction, showing and focus changes update the
// table under that lock and release it before most of their messages, since window procedures call
// back into these functions. Posted messages and simulated input wait in a thread's queue until
// DispatchMessage hands them to a procedure, a timer callback or the input routing.
struct ClassEntry {
  std::u16string name;
  WindowClass windowClass;
};

// Keyed by the upper-case name, so class names match without regard to case. The map is never
// freed and stays usable while the program's statics are being destroyed.
std::map<std::u16string, ClassEntry>& Classes() {
  static auto* classes = new std::map<std::u16string, ClassEntry>();
  return *classes;
}

struct TimerEntry {
  TimerCallback callback;
};
// Keyed by raw window handle and timer id; a thread's timers have 0 as their window part.
std::map<std::pair<uint64_t, uintptr_t>, TimerEntry>& Timers() {
  static auto* timers = new std::map<std::pair<uint64_t, uintptr_t>, TimerEntry>();
  return *timers;
}

// Guards the tap maps and the counter below, apart from the window table's lock.
std::mutex tapLock;
// A queued message carries only integers, so the text waits here and the message takes its id.
std::map<uintptr_t, std::u16string> pendingTaps;
std::map<uintptr_t, bool> tapOutcomes;
uintptr_t nextTap = 1;

// A window counts as its own ancestor. Only parents are followed, not owners, so a dialog isn't
// below its owner here.
bool IsAncestor(WindowHandle ancestor, WindowHandle window) {
  for (WindowHandle w = window; w != nullptr;) {
    if (w == ancestor) return true;
    auto o = Object(w);
    if (!o) return false;
    w = o->parent;
  }
  return false;
}

// Topmost windows stay in front of all others, in their own order.
void KeepTopmostInFront(std::vector<WindowHandle>& z) {
  // The stable partition keeps the order within both groups. Callers hold the table lock already;
  // Find takes it again, which the recursive mutex allows.
  std::stable_partition(z.begin(), z.end(), [](WindowHandle w) {
    auto o = WindowTable::Get().Find(w);
    return o && (o->exStyle & kWsExTopmost);
  });
}

}  // namespace

WindowTable& WindowTable::Get() {
  static auto* table = new WindowTable();
  return *table;
}

std::shared_ptr<WindowObject> WindowTable::Find(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(RawHandle(handle));
  return it == windows_.end() ? nullptr : it->second;
}

WindowHandle WindowTable::Add(std::shared_ptr<WindowObject> object) {
  std::lock_guard lock(mutex_);
  // The process id fills the upper 32 bits and a counter the lower ones: process 5 and counter 7
  // give 0x500000007. This lets HandleProcess tell the owning process from the handle alone.
  uint64_t raw = (static_cast<uint64_t>(CurrentProcessId()) << 32) | nextId_++;
  object->handle = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(raw));
  windows_[raw] = std::move(object);
  ++generation_;
  return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(raw));
}

void WindowTable::Remove(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  windows_.erase(RawHandle(handle));
  ++generation_;
}

// Returns a copy, so callers can destroy windows while they walk the list, and the objects stay
// alive until the copy goes.
std::vector<std::shared_ptr<WindowObject>> WindowTable::All() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<WindowObject>> all;
  for (auto& [raw, o] : windows_) all.push_back(o);
  return all;
}

// Marks that something visible about the windows changed; whoever compares Generation values sees
// a new number.
void WindowTable::Touch() {
  std::lock_guard lock(mutex_);
  ++generation_;
}

uint64_t WindowTable::Generation() const {
  std::lock_guard lock(const_cast<std::recursive_mutex&>(mutex_));
  return generation_;
}

uint64_t RawHandle(WindowHandle handle) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle)); }
ProcessId HandleProcess(WindowHandle handle) { return static_cast<ProcessId>(RawHandle(handle) >> 32); }
bool IsLocalHandle(WindowHandle handle) { return handle != nullptr && HandleProcess(handle) == CurrentProcessId(); }

// Gives null for handles of other processes as well as unknown ones. A window being destroyed is
// still found until it leaves the table; IsWindow is the test that excludes it.
std::shared_ptr<WindowObject> Object(WindowHandle handle) {
  if (!IsLocalHandle(handle)) return nullptr;
  return WindowTable::Get().Find(handle);
}

intptr_t CallProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) return 0;
  WindowProcedure procedure;
  {
    // Only the read of the pointer is locked. The call runs without the lock taken here, because a
    // procedure may wait on another thread that needs the table.
    std::lock_guard lock(WindowTable::Get().Lock());
    procedure = object->procedure;
  }
  return procedure ? procedure(window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

// Climbs parents only, so an owned dialog is its own top level. Null means some window on the way
// no longer exists.
WindowHandle TopLevelOf(WindowHandle window) {
  WindowHandle w = window;
  for (;;) {
    auto o = Object(w);
    if (!o) return nullptr;
    if (o->parent == nullptr) return w;
    w = o->parent;
  }
}

void SetData(WindowHandle window, std::shared_ptr<ControlData> data) {
  if (auto o = Object(window)) {
    std::lock_guard lock(WindowTable::Get().Lock());
    o->data = std::move(data);
  }
}

void NotifyParent(WindowHandle control, int32_t code, NotifyHeader* header) {
  auto o = Object(control);
  if (!o || o->parent == nullptr) return;
  // Serves callers with nothing to add beyond the code. It can live on the stack because
  // SendMessage returns only after the parent has handled it.
  NotifyHeader local;
  if (header == nullptr) header = &local;
  header->from = control;
  header->idFrom = static_cast<uintptr_t>(o->id);
  header->code = code;
  SendMessage(o->parent, kWmNotify, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(header));
}

void CommandParent(WindowHandle control, uint32_t notification) {
  auto o = Object(control);
  if (!o || o->parent == nullptr) return;
  SendMessage(o->parent, kWmCommand, MakeParam(static_cast<uint32_t>(o->id), notification),
              reinterpret_cast<intptr_t>(control));
}

void EnsureBuiltInClasses() {
  static std::once_flag once;
  // The registration functions must not create windows: CreateWindowWith comes back to this same
  // once flag, which is still busy.
  std::call_once(once, [] {
    RegisterControlClasses();
    RegisterDialogClass();
    RegisterMenuClasses();
  });
}

// Finds the frontmost top-level window that could take over activation. The parameter lets a
// caller pass over a window that is still in the stacking order, such as one being minimized.
WindowHandle NextActiveCandidate(WindowHandle except) {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  for (WindowHandle w : table.zOrder) {
    if (w == except) continue;
    auto o = table.Find(w);
    if (!o || o->destroying || !(o->style & kWsVisible) || o->minimized) continue;
    if (o->screenKind == "softkeybar" || (o->style & kWsDisabled)) continue;
    return w;
  }
  return nullptr;
}

// Creates every window, whether through CreateWindow or from inside. Null can mean an unknown
// class, a child without a parent, a refusal by the window's own procedure, or a window that was
// destroyed while handling its creation.
WindowHandle CreateWindowWith(const CreateArgs& args, const std::function<void(WindowObject&)>& prepare) {
  EnsureBuiltInClasses();
  ClassEntry entry;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    auto it = Classes().find(ToUpper(args.className));
    if (it == Classes().end()) {
      SetLastError(kErrorInvalidParameter);
      return nullptr;
    }
    // Copied out, so the class may be unregistered by another thread while the window is being
    // built.
    entry = it->second;
  }
  const bool child = (args.style & kWsChild) != 0;
  auto parentObject = Object(args.parent);
  if (child && !parentObject) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  auto object = std::make_shared<WindowObject>();
  object->className = entry.name;
  object->procedure = entry.windowClass.procedure;
  object->instance = args.instance ? args.instance : entry.windowClass.instance;
  object->text = std::u16string(args.text);
  object->style = args.style;
  object->exStyle = args.exStyle;
  object->thread = CurrentThreadId();
  EnsureMessageQueue();
  // Default sizes fill the parent for a child, and the work area for a top-level window: a child
  // of a 240 by 200 parent with all four defaults gets 0, 0, 240, 200.
  Rect area = child ? Rect{0, 0, parentObject->rect.Width(), parentObject->rect.Height()} : WorkArea();
  int x = args.x == kUseDefault ? area.left : args.x;
  int y = args.y == kUseDefault ? area.top : args.y;
  int w = args.width == kUseDefault ? area.Width() : args.width;
  int h = args.height == kUseDefault ? area.Height() : args.height;
  object->rect = Rect{x, y, x + w, y + h};
  if (child) {
    object->parent = args.parent;
    object->id = args.id;
  } else {
    // A top-level window has an owner instead of a parent. Passing a child control here makes the
    // control's top-level window the owner.
    object->owner = args.parent ? TopLevelOf(args.parent) : nullptr;
  }
  // Runs before the object enters the table, so what it sets is in place for kWmCreate and no
  // other thread sees the object half prepared.
  if (prepare) prepare(*object);
  auto& table = WindowTable::Get();
  WindowHandle handle = table.Add(object);
  {
    std::lock_guard lock(table.Lock());
    if (child) {
      // New children go to the end of the parent's list, while new top-level windows go to the
      // front of the stacking order.
      parentObject->children.push_back(handle);
    } else {
      table.zOrder.insert(table.zOrder.begin(), handle);
    }
  }
  // The arguments are views that need not end in a null character, so the creation message points
  // to these copies. They last only as long as this call.
  std::u16string className(entry.name), text(args.text);
  CreateInfo info{args.createParam, object->instance, args.parent, x, y, w, h, args.style, text.c_str(), className.c_str()};
  if (CallProcedure(handle, kWmCreate, 0, reinterpret_cast<intptr_t>(&info)) == -1) {
    DestroyWindow(handle);
    // Set after DestroyWindow, so an error recorded during the teardown doesn't replace it.
    SetLastError(kErrorGeneric);
    return nullptr;
  }
  // The procedure may have destroyed the window and still returned success.
  if (!IsWindow(handle)) return nullptr;
  // Hidden windows and those with kWsExNoActivate, such as soft-key bars, don't take activation
  // when created.
  if (!child && (object->style & kWsVisible) && !(args.exStyle & kWsExNoActivate)) SetActiveWindow(handle);
  if (!child) OnTopLevelChanged();
  return handle;
}

// Queues input for the thread that owns the active window, or failing that the best candidate;
// with no window at all it goes to the calling thread. True says it was queued, not that anything
// reacted to it.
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

// Removes the text as it hands it over, so a second call with the same id gets an empty string.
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

// True until the text is taken. While the tap is being routed it is no longer pending and has no
// outcome yet, so a waiting caller must allow for both answers being empty.
bool TapPending(uintptr_t id) {
  std::lock_guard lock(tapLock);
  return pendingTaps.count(id) > 0;
}

// An empty result means not recorded yet or already dropped, which differs from false, a tap that
// matched nothing. Reading doesn't remove the outcome.
std::optional<bool> TapOutcome(uintptr_t id) {
  std::lock_guard lock(tapLock);
  auto it = tapOutcomes.find(id);
  if (it == tapOutcomes.end()) return std::nullopt;
  return it->second;
}

}  // namespace windows

using namespace windows;

bool RegisterClass(const WindowClass& windowClass) {
  if (windowClass.className.empty() || windowClass.procedure == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  std::u16string key = ToUpper(windowClass.className);
  // A name that is taken is refused rather than replaced, also when it differs only in case.
  if (Classes().count(key)) {
    SetLastError(kErrorAlreadyExists);
    return false;
  }
  ClassEntry entry{std::u16string(windowClass.className), windowClass};
  Classes()[key] = std::move(entry);
  auto& stored = Classes()[key];
  // Set once the entry is in its final place, so the class's name refers to the string stored
  // beside it and not to the caller's.
  stored.windowClass.className = stored.name;
  return true;
}

// Existing windows go on working, as each got its own copy of the procedure when it was created.
bool UnregisterClass(std::u16string_view className) {
  std::lock_guard lock(WindowTable::Get().Lock());
  return Classes().erase(ToUpper(className)) > 0;
}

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

// Takes a window down in a fixed order: owned windows, timers, kWmDestroy, children, then the
// links in the table. The procedure therefore still finds its handle, fields and children when it
// handles kWmDestroy. Focus and activation are sorted out after the window has left the table.
bool DestroyWindow(WindowHandle window) {
  auto object = Object(window);
  auto& table = WindowTable::Get();
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  {
    std::lock_guard lock(table.Lock());
    // A handler of kWmDestroy may call this again for the same window; the flag ends that second
    // call at once and reports success.
    if (object->destroying) return true;
    object->destroying = true;
  }
  // Owned windows (its soft-key bar, its dialogs) go first.
  for (auto& other : table.All()) {
    if (other->owner == window && !other->destroying) DestroyWindow(other->handle);
  }
  {
    std::lock_guard lock(table.Lock());
    // Before kWmDestroy, so no callback registered here stays behind for a handle that is going
    // away.
    for (auto it = Timers().begin(); it != Timers().end();) {
      if (it->first.first == RawHandle(window)) {
        KillQueueTimer(window, it->first.second);
        it = Timers().erase(it);
      } else {
        ++it;
      }
    }
  }
  CallProcedure(window, kWmDestroy, 0, 0);
  std::vector<WindowHandle> children;
  {
    std::lock_guard lock(table.Lock());
    // Copied, because each child takes itself out of this list as it is destroyed.
    children = object->children;
  }
  for (WindowHandle child : children) DestroyWindow(child);
  bool wasActive = false;
  bool topLevel = object->parent == nullptr;
  {
    std::lock_guard lock(table.Lock());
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
      // Any window that would have given its focus back to this one forgets it.
      if (other->lastFocus == window) other->lastFocus = nullptr;
    }
    // The object outlives its table entry through the local shared pointer, so its owner and flags
    // can still be read below.
    table.Remove(window);
  }
  if (wasActive) {
    // The owner of a closing modal dialog or message box comes back, as on the handset;
    // otherwise the window below takes over.
    WindowHandle next = nullptr;
    auto owner = (object->modal || object->screenKind == "messagebox") ? Object(object->owner) : nullptr;
    if (owner) {
      // An owner that is hidden, disabled, minimized or itself going away is passed over, and the
      // usual candidate is used.
      if (!owner->destroying && (owner->style & kWsVisible) && !(owner->style & kWsDisabled) && !owner->minimized)
        next = object->owner;
    }
    if (next == nullptr) next = NextActiveCandidate(nullptr);
    if (next) SetActiveWindow(next);
  }
  if (topLevel) OnTopLevelChanged();
  return true;
}

// False as soon as destruction begins, although Object still finds the window; code that must not
// act on a dying window tests this.
bool IsWindow(WindowHandle window) {
  auto o = Object(window);
  return o && !o->destroying;
}

// Hides, minimizes or shows a window and returns whether it was visible before, not whether the
// call worked.
bool ShowWindow(WindowHandle window, int command) {
  auto object = Object(window);
  if (!object) return false;
  auto& table = WindowTable::Get();
  bool was;
  {
    std::lock_guard lock(table.Lock());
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
      if (topLevel && GetActiveWindow() == window) {
        // The window is already hidden here, so the next one is chosen from those still showing;
        // with none, activation is cleared.
        WindowHandle next = NextActiveCandidate(window);
        SetActiveWindow(next);
      } else if (!topLevel && table.focus != nullptr && IsAncestor(window, table.focus)) {
        // Focus can't stay inside a hidden branch. The test also holds when the hidden control has
        // the focus itself.
        SetFocus(nullptr);
      }
      break;
    }
    case kSwMinimize: {
      if (!topLevel) break;
      {
        std::lock_guard lock(table.Lock());
        object->minimized = true;
        // A minimized window keeps its visible style, so IsWindowVisible still says true. It goes
        // to the back of the stacking order and NextActiveCandidate passes over it.
        object->style |= kWsVisible;
        auto& z = table.zOrder;
        z.erase(std::remove(z.begin(), z.end(), window), z.end());
        z.push_back(window);
      }
      if (GetActiveWindow() == window) SetActiveWindow(NextActiveCandidate(window));
      CallProcedure(window, kWmSize, kSizeMinimized, 0);
      break;
    }
    default: {
      bool wasMinimized;
      {
        std::lock_guard lock(table.Lock());
        object->style |= kWsVisible;
        wasMinimized = object->minimized;
        object->minimized = false;
      }
      // Sent only on a real change from hidden to visible; a window that was merely minimized gets
      // the size message instead.
      if (!was) CallProcedure(window, kWmShowWindow, 1, 0);
      if (wasMinimized) CallProcedure(window, kWmSize, kSizeRestored, MakeParam(object->rect.Width(), object->rect.Height()));
      if (topLevel && command != kSwShowNoActivate) SetActiveWindow(window);
      break;
    }
  }
  table.Touch();
  if (topLevel) OnTopLevelChanged();
  return was;
}

// Every window up to the top level must have the style, so a visible control in a hidden dialog is
// reported as hidden.
bool IsWindowVisible(WindowHandle window) {
  for (WindowHandle w = window; w != nullptr;) {
    auto o = Object(w);
    if (!o || !(o->style & kWsVisible)) return false;
    w = o->parent;
  }
  return window != nullptr;
}

bool UpdateWindow(WindowHandle window) { return IsWindow(window); }

// The position is relative to the parent for a child and to the screen for a top-level window.
// Both messages go out even if nothing changed, and the repaint argument has no effect.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  auto object = Object(window);
  if (!object) return false;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    object->rect = Rect{x, y, x + width, y + height};
  }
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
  // Stacking applies to top-level windows only; children keep their place in the parent's list.
  if (!(flags & kSwpNoZOrder) && object->parent == nullptr) {
    std::lock_guard lock(table.Lock());
    if (insertAfter == kHwndTopmost) object->exStyle |= kWsExTopmost;
    else if (insertAfter == kHwndNoTopmost) object->exStyle &= ~kWsExTopmost;
    auto& z = table.zOrder;
    z.erase(std::remove(z.begin(), z.end(), window), z.end());
    if (insertAfter == kHwndBottom) z.push_back(window);
    else z.insert(z.begin(), window);
    // Runs last, so a normal window brought to the front still ends up behind the topmost ones.
    KeepTopmostInFront(z);
  }
  // With both flags set there is nothing to move. With only one, the missing half comes from the
  // current rectangle: kSwpNoSize on a 100 by 50 window keeps 100 and 50.
  if ((flags & (kSwpNoMove | kSwpNoSize)) != (kSwpNoMove | kSwpNoSize)) {
    Rect r = object->rect;
    int nx = (flags & kSwpNoMove) ? r.left : x;
    int ny = (flags & kSwpNoMove) ? r.top : y;
    int nw = (flags & kSwpNoSize) ? r.Width() : width;
    int nh = (flags & kSwpNoSize) ? r.Height() : height;
    MoveWindow(window, nx, ny, nw, nh);
  }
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

// Returns whether the window was disabled before, so a caller can put the old state back.
bool EnableWindow(WindowHandle window, bool enable) {
  auto object = Object(window);
  if (!object) return false;
  bool wasDisabled;
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    wasDisabled = (object->style & kWsDisabled) != 0;
    if (enable) object->style &= ~kWsDisabled;
    else object->style |= kWsDisabled;
  }
  // Equal values mean a change: disabled before and enabling now, or enabled before and disabling
  // now. Otherwise no message is sent.
  if (wasDisabled == enable) CallProcedure(window, kWmEnable, enable ? 1 : 0, 0);
  WindowTable::Get().Touch();
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
  auto o = Object(window);
  return o && !(o->style & kWsDisabled);
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  // Windows of other processes aren't in this table, so the shell is asked for their rectangle.
  if (rect != nullptr && window != nullptr && !IsLocalHandle(window)) {
    auto remote = ShellWindowRect(window);
    if (remote) *rect = *remote;
    return remote.has_value();
  }
  auto object = Object(window);
  if (!object || rect == nullptr) return false;
  std::lock_guard lock(WindowTable::Get().Lock());
  Rect r = object->rect;
  // Adds the origin of each parent to get screen coordinates: a child at 5, 6 in a window at 10,
  // 20 comes out at 15, 26. Both edges shift by the same amount, which keeps the size.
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

bool GetClientRect(WindowHandle window, Rect* rect) {
  auto object = Object(window);
  if (!object || rect == nullptr) return false;
  std::lock_guard lock(WindowTable::Get().Lock());
  *rect = Rect{0, 0, object->rect.Width(), object->rect.Height()};
  return true;
}

bool SetWindowText(WindowHandle window, std::u16string_view text) {
  // The view may lack a closing null character, and kWmSetText passes a bare pointer.
  std::u16string t(text);
  return SendMessage(window, kWmSetText, 0, reinterpret_cast<intptr_t>(t.c_str())) != 0;
}

int GetWindowText(WindowHandle window, char16_t* buffer, int cap) {
  if (buffer == nullptr || cap <= 0) return 0;
  buffer[0] = 0;
  return static_cast<int>(SendMessage(window, kWmGetText, static_cast<uintptr_t>(cap), reinterpret_cast<intptr_t>(buffer)));
}

std::u16string GetWindowText(WindowHandle window) {
  int length = GetWindowTextLength(window);
  // One character more than the length, for the null that kWmGetText writes.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int got = GetWindowText(window, text.data(), length + 1);
  // Cut to what was really copied, since the text can change between the two messages; a negative
  // answer counts as nothing.
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

int GetWindowTextLength(WindowHandle window) { return static_cast<int>(SendMessage(window, kWmGetTextLength)); }

std::u16string GetClassName(WindowHandle window) {
  auto o = Object(window);
  return o ? o->className : std::u16string();
}

intptr_t GetWindowLong(WindowHandle window, int field) {
  auto o = Object(window);
  if (!o) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  switch (field) {
    case kGwlStyle: return static_cast<intptr_t>(o->style);
    case kGwlExStyle: return static_cast<intptr_t>(o->exStyle);
    case kGwlId: return o->id;
    case kGwlUserData: return o->userData;
    case kGwlWndProc: return reinterpret_cast<intptr_t>(o->procedure);
    // The two dialog fields read as 0 on a window that isn't a dialog.
    case kDwlMsgResult: return o->isDialog ? o->dialogMsgResult : 0;
    case kDwlUser: return o->isDialog ? o->dialogUser : 0;
  }
  return 0;
}

// Writes the field directly and returns its old value. Changing the visible or disabled bit this
// way sends none of the messages that ShowWindow and EnableWindow send.
intptr_t SetWindowLong(WindowHandle window, int field, intptr_t value) {
  auto o = Object(window);
  if (!o) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  intptr_t old = 0;
  switch (field) {
    case kGwlStyle: old = static_cast<intptr_t>(o->style); o->style = static_cast<uint32_t>(value); break;
    case kGwlExStyle: old = static_cast<intptr_t>(o->exStyle); o->exStyle = static_cast<uint32_t>(value); break;
    case kGwlId: old = o->id; o->id = static_cast<int>(value); break;
    case kGwlUserData: old = o->userData; o->userData = value; break;
    case kGwlWndProc:
      // The old procedure goes back to the caller, who can pass it to CallWindowProc to hand on
      // messages the new one doesn't treat.
      old = reinterpret_cast<intptr_t>(o->procedure);
      o->procedure = reinterpret_cast<WindowProcedure>(value);
      break;
    case kDwlMsgResult: old = o->dialogMsgResult; o->dialogMsgResult = value; break;
    case kDwlUser: old = o->dialogUser; o->dialogUser = value; break;
  }
  WindowTable::Get().Touch();
  return old;
}

// Falls back to the owner for a top-level window; only a window with neither, or an unknown one,
// gives null.
WindowHandle GetParent(WindowHandle window) {
  auto o = Object(window);
  if (!o) return nullptr;
  return o->parent ? o->parent : o->owner;
}

// Moves a window between parents, or makes it top-level with a null parent. The result is the old
// parent, so null can mean failure or that the window was top-level before.
WindowHandle SetParent(WindowHandle window, WindowHandle parent) {
  auto o = Object(window);
  auto p = Object(parent);
  if (!o || (parent != nullptr && !p)) return nullptr;
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  WindowHandle old = o->parent;
  if (auto op = table.Find(old)) {
    op->children.erase(std::remove(op->children.begin(), op->children.end(), window), op->children.end());
  }
  table.zOrder.erase(std::remove(table.zOrder.begin(), table.zOrder.end(), window), table.zOrder.end());
  // The rectangle keeps its numbers, which from now on are measured from the new parent.
  o->parent = parent;
  if (p) {
    p->children.push_back(window);
    o->style |= kWsChild;
  } else {
    o->style &= ~kWsChild;
    table.zOrder.insert(table.zOrder.begin(), window);
  }
  table.Touch();
  return old;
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
      // Children have their parent's list as siblings, top-level windows the stacking order, where
      // next means further back.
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

// Visits depth first, each child before its own children. A false from the visitor ends the whole
// walk, also in the outer calls.
bool EnumChildWindows(WindowHandle parent, WindowVisitor visit, intptr_t context) {
  for (WindowHandle child : ChildWindows(parent)) {
    // The list is a copy, so a visitor may have destroyed a window that is still to come.
    if (!IsWindow(child)) continue;
    if (!visit(child, context)) return false;
    if (!EnumChildWindows(child, visit, context)) return false;
  }
  return true;
}

std::vector<WindowHandle> TopLevelWindows() {
  auto& table = WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return table.zOrder;
}

// Looks at direct children only and takes the first with this id. A miss also sets the last error.
WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  for (WindowHandle child : ChildWindows(dialog)) {
    auto o = Object(child);
    if (o && o->id == id) return child;
  }
  SetLastError(kErrorInvalidParameter);
  return nullptr;
}

int GetDlgCtrlID(WindowHandle window) {
  auto o = Object(window);
  return o ? o->id : 0;
}

bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text) {
  WindowHandle item = GetDlgItem(dialog, id);
  return item != nullptr && SetWindowText(item, text);
}

int GetDlgItemText(WindowHandle dialog, int id, char16_t* buffer, int cap) {
  WindowHandle item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    if (buffer && cap > 0) buffer[0] = 0;
    return 0;
  }
  return GetWindowText(item, buffer, cap);
}

bool SetDlgItemInt(WindowHandle dialog, int id, unsigned value, bool isSigned) {
  // The same bits read both ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295
  // otherwise.
  long long v = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
  return SetDlgItemText(dialog, id, ToDecimal(v));
}

// Reads the number at the start of the text, after spaces; what follows the digits is ignored, so
// " 12px" gives 12. As 0 is also a valid number, only translated tells it from a failure.
unsigned GetDlgItemInt(WindowHandle dialog, int id, bool* translated, bool isSigned) {
  if (translated) *translated = false;
  WindowHandle item = GetDlgItem(dialog, id);
  if (!item) return 0;
  std::u16string text = GetWindowText(item);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return 0;
  unsigned long long v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // Checked after each digit, which also keeps the 64-bit sum from overflowing: 4294967296 is
    // refused with translated still false.
    if (v > 0xFFFFFFFFull) return 0;
  }
  if (translated) *translated = true;
  // Wraps a negative number into the unsigned result: "-5" comes back as 0xFFFFFFFB, and the
  // caller casts it to int.
  return negative ? static_cast<unsigned>(-static_cast<long long>(v)) : static_cast<unsigned>(v);
}

intptr_t SendDlgItemMessage(WindowHandle dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowHandle item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wParam, lParam) : 0;
}

// Moves the keyboard focus and returns the window that had it. Null clears it, leaving the last
// focus remembered by the top-level window untouched.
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
  if (!object || object->destroying) return nullptr;
  WindowHandle top = TopLevelOf(window);
  // The target's top-level window has to be active first. Its activation may already restore an
  // earlier focus, so the old focus is read again afterwards.
  if (GetActiveWindow() != top) {
    SetActiveWindow(top);
    std::lock_guard lock(table.Lock());
    old = table.focus;
  }
  if (old == window) return old;
  {
    std::lock_guard lock(table.Lock());
    // The table changes before either message is sent, so GetFocus inside the kWmKillFocus handler
    // already names the new window.
    table.focus = window;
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

// Activates the top-level window that holds the given one, or none for null. The old window is
// told first, then loses the focus, and only then does the new one become active and hear of it.
WindowHandle SetActiveWindow(WindowHandle window) {
  auto& table = WindowTable::Get();
  if (window != nullptr) window = TopLevelOf(window);
  WindowHandle old;
  {
    std::lock_guard lock(table.Lock());
    old = table.active;
    if (window != nullptr) {
      auto& z = table.zOrder;
      // Brought to the front even when it is already active, which is why this comes before the
      // early return.
      z.erase(std::remove(z.begin(), z.end(), window), z.end());
      z.insert(z.begin(), window);
      KeepTopmostInFront(z);
    }
    if (old == window) return old;
  }
  if (old != nullptr && IsWindow(old)) {
    auto oldObject = Object(old);
    WindowHandle focus = GetFocus();
    {
      std::lock_guard lock(table.Lock());
      // Remembered before the focus is cleared below, so the old window can take it up again at
      // its next activation.
      if (focus && TopLevelOf(focus) == old) oldObject->lastFocus = focus;
      table.active = nullptr;
    }
    SendMessage(old, kWmActivate, MakeParam(kWaInactive, oldObject->minimized ? 1 : 0), reinterpret_cast<intptr_t>(window));
    if (focus && TopLevelOf(focus) == old) SetFocus(nullptr);
  }
  {
    std::lock_guard lock(table.Lock());
    table.active = window;
  }
  if (window != nullptr) {
    // The default handling of this message gives the focus back; a procedure that handles it
    // without DefWindowProc has to set the focus itself.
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

intptr_t CallWindowProc(WindowProcedure procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

// Runs the procedure on the window's own thread and waits for the answer. A result of 0 can also
// mean an unknown handle or that the other thread couldn't be reached.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  if (object->thread == CurrentThreadId()) return CallProcedure(window, message, wParam, lParam);
  intptr_t result = 0;
  // The lambda writes to a local by reference, so the call has to be finished before this function
  // returns.
  if (!CallOnThread(object->thread, [&] { result = CallProcedure(window, message, wParam, lParam); })) return 0;
  return result;
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto object = Object(window);
  if (!object) return 0;
  auto& table = WindowTable::Get();
  switch (message) {
    case kWmSetText: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      {
        std::lock_guard lock(table.Lock());
        object->text = text ? std::u16string(text) : std::u16string();
      }
      table.Touch();
      if (object->parent == nullptr) OnTopLevelChanged();
      return 1;
    }
    case kWmGetText: {
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      // A size of 0 must stop here, since subtracting 1 from it below would wrap round to a huge
      // number.
      if (buffer == nullptr || wParam == 0) return 0;
      std::lock_guard lock(table.Lock());
      // Leaves room for the null: ten characters into a buffer of five copies four and returns 4.
      size_t n = std::min(object->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(object->text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<intptr_t>(n);
    }
    case kWmGetTextLength: {
      std::lock_guard lock(table.Lock());
      return static_cast<intptr_t>(object->text.size());
    }
    case kWmClose:
      // Closing destroys unless the window's procedure handles kWmClose and keeps it from getting
      // here.
      DestroyWindow(window);
      return 0;
    case kWmActivate:
      if (LowWord(wParam) != kWaInactive) {
        WindowHandle restore;
        {
          std::lock_guard lock(table.Lock());
          restore = object->lastFocus;
        }
        // Returns the focus to the control that had it last, if it still exists in this window;
        // otherwise the window takes it itself when nobody has it.
        if (restore && IsWindow(restore) && TopLevelOf(restore) == window) SetFocus(restore);
        else if (object->parent == nullptr && GetFocus() == nullptr) SetFocus(window);
      }
      return 0;
    case kWmHotKey:
      // The high word of lParam is the key. Back presses nobody handled end up as a character in
      // the focused edit control.
      if (HighWord(static_cast<uintptr_t>(lParam)) == kVkTBack) SendBackToFocusWindow(message, wParam, lParam);
      return 0;
  }
  return 0;
}

// Queues a message without waiting. A null window means the calling thread's queue, and a handle
// of another process goes through the shell.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window == nullptr) return PostThreadMessage(CurrentThreadId(), message, wParam, lParam);
  if (!IsLocalHandle(window)) return ShellPostMessage(window, message, wParam, lParam);
  auto object = Object(window);
  if (!object) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return PostToQueue(object->thread, Message{window, message, wParam, lParam, 0});
}

bool TranslateMessage(const Message& message) {
  if (message.message != kWmKeyDown) return false;
  uint32_t key = static_cast<uint32_t>(message.wParam);
  // Digits, capital letters and space have key codes equal to their characters, so the code is
  // posted unchanged as the character.
  bool printable = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == ' ';
  if (!printable) return false;
  return PostMessage(message.window, kWmChar, key, message.lParam);
}

// Messages without a window are input or thread timers and are handled here; the others go to
// their window's procedure.
intptr_t DispatchMessage(const Message& message) {
  if (message.window == nullptr) {
    switch (message.message) {
      case kInputKey:
        RouteKey(static_cast<uint32_t>(message.wParam));
        return 0;
      case kInputFront: {
        SetForegroundWindow(reinterpret_cast<WindowHandle>(message.wParam));
        return 0;
      }
      case kInputText: {
        bool matched = RouteText(TakeTapText(message.wParam));
        // Recorded under the id the text was stored with, so whoever queued the tap can ask for
        // its outcome.
        RecordTapOutcome(message.wParam, matched);
        return matched ? 1 : 0;
      }
      case kInputTap: {
        bool matched = RouteTap(TakeTapText(message.wParam));
        RecordTapOutcome(message.wParam, matched);
        return matched ? 1 : 0;
      }
      case kWmTimer: {
        TimerCallback callback = nullptr;
        {
          std::lock_guard lock(WindowTable::Get().Lock());
          auto it = Timers().find({0, message.wParam});
          if (it != Timers().end()) callback = it->second.callback;
        }
        if (callback) callback(nullptr, kWmTimer, message.wParam, message.time);
        return 0;
      }
    }
    return 0;
  }
  if (message.message == kWmTimer) {
    TimerCallback callback = nullptr;
    {
      std::lock_guard lock(WindowTable::Get().Lock());
      auto it = Timers().find({RawHandle(message.window), message.wParam});
      if (it != Timers().end()) callback = it->second.callback;
    }
    // A callback replaces the message: the procedure sees kWmTimer only for timers set without
    // one.
    if (callback) {
      callback(message.window, kWmTimer, message.wParam, message.time);
      return 0;
    }
  }
  return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

int RunMessageLoop() {
  Message message;
  int got;
  while ((got = GetMessage(&message)) > 0) {
    WindowHandle active = GetActiveWindow();
    // An active dialog gets the first look at each message; one it uses up is neither translated
    // nor dispatched.
    if (active && IsDialog(active) && IsDialogMessage(active, message)) continue;
    TranslateMessage(message);
    DispatchMessage(message);
  }
  // A 0 from GetMessage ends the loop normally, with the exit code in wParam; a negative value is
  // an error and gives -1.
  return got == 0 ? static_cast<int>(message.wParam) : -1;
}

uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t elapse, TimerCallback callback) {
  if (window != nullptr && !IsWindow(window)) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  std::lock_guard lock(WindowTable::Get().Lock());
  if (window == nullptr && id == 0) {
    // Thread timers set without an id get one from here, the first being 0x7FFF0001.
    static uintptr_t nextThreadTimer = 0x7FFF0000;
    id = ++nextThreadTimer;
  }
  if (!SetQueueTimer(window, id, elapse)) return 0;
  Timers()[{RawHandle(window), id}] = TimerEntry{callback};
  // A window timer with id 0 returns 1 to show success, though it stays stored under 0.
  return window == nullptr ? id : (id == 0 ? 1 : id);
}

bool KillTimer(WindowHandle window, uintptr_t id) {
  std::lock_guard lock(WindowTable::Get().Lock());
  Timers().erase({RawHandle(window), id});
  return KillQueueTimer(window, id);
}

bool PressKey(uint32_t virtualKey) { return PostInput(kInputKey, virtualKey); }

// Reports only that the tap was queued; whether something matched the text shows later in
// TapOutcome.
bool TapText(std::u16string_view text) {
  uintptr_t id = StoreTapText(std::u16string(text));
  return PostInput(kInputTap, id);
}

// Shares its ids and text store with TapText; only the message kind decides whether the text is
// typed or tapped.
bool TypeText(std::u16string_view text) {
  uintptr_t id = StoreTapText(std::u16string(text));
  return PostInput(kInputText, id);
}

}  // namespace handset
