// The window system's own state: the window objects of this process, their classes, the
// active and focused windows, and the hooks between the window files.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Json.h"
#include "handset/Menu.h"
#include "handset/Text.h"
#include "handset/Window.h"
#include "handset/internal/WindowInspection.h"

namespace handset::windows {

// Private thread messages that carry keypad input and taps to the UI thread; they are
// routed when dispatched.
constexpr uint32_t kInputKey = 0x03E0;
constexpr uint32_t kInputTap = 0x03E1;
constexpr uint32_t kInputFront = 0x03E2;  // the shell brings a window of this process to the front
constexpr uint32_t kInputText = 0x03E3;
constexpr uint32_t kInputPoint = 0x03E4;  // a touch of the screen (TouchScreen)

// What the screen shows a top-level window as.
enum class ScreenKind : uint8_t { kWindow, kDialog, kMessageBox, kSoftKeyBar };
// The kind's name in the screen description.
const char* ScreenKindName(ScreenKind kind);

// State that a built-in control or a dialog keeps beside the window.
struct ControlData {
  virtual ~ControlData() = default;
  // Adds the control's own fields to its screen description.
  virtual void Describe(WindowHandle self, JsonValue& out) {}
  // Chooses the part of the control that shows `text`, as a tap would; false when none.
  virtual bool Tap(WindowHandle self, const std::u16string& text) { return false; }
  // The part of the control at a point of its client area.
  virtual ControlHit HitTest(WindowHandle self, Point client) { return {}; }
};

struct WindowObject {
  WindowHandle handle = nullptr;
  std::u16string className;
  WindowProcedure procedure = nullptr;
  ModuleHandle instance = nullptr;
  std::u16string text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;  // screen coordinates for a top-level window, the parent's client area's for a child
  WindowHandle parent = nullptr;  // children only
  WindowHandle owner = nullptr;   // top-level windows only
  std::vector<WindowHandle> children;
  int id = 0;
  intptr_t userData = 0;
  // Named values (SetProp), by the name in upper case: names compare without regard to case.
  std::map<std::u16string, intptr_t> properties;
  ThreadId thread = 0;
  bool destroying = false;
  bool minimized = false;
  WindowHandle lastFocus = nullptr;  // restored when a top-level window is activated again
  WindowHandle bar = nullptr;        // the soft-key bar of a top-level window
  std::shared_ptr<ControlData> data;
  // Dialogs.
  bool isDialog = false;
  DialogProcedure dialogProcedure = nullptr;
  intptr_t dialogMsgResult = 0;
  intptr_t dialogUser = 0;
  bool dialogEnded = false;
  bool modal = false;  // run by DialogBox: its loop destroys it when it ends
  intptr_t dialogResult = 0;
  bool doneButton = false;
  // What the screen shows this window as. Set by the creator.
  ScreenKind screenKind = ScreenKind::kWindow;
  // Painting: the class's redraw style, whether a kWmPaint is due, what the last paint
  // drew (the display list the screen renders) and the paint under way, if any.
  uint32_t classStyle = 0;
  bool needsPaint = true;
  JsonValue drawing = JsonValue::Array();
  std::shared_ptr<struct DeviceContext> painting;
};

// The process's window table. Every public operation takes the lock; procedures are
// always called with the lock released.
class WindowTable {
 public:
  static WindowTable& Get();
  std::recursive_mutex& Lock() { return mutex_; }

  std::shared_ptr<WindowObject> Find(WindowHandle handle);
  WindowHandle Add(std::shared_ptr<WindowObject> object);
  void Remove(WindowHandle handle);
  std::vector<std::shared_ptr<WindowObject>> All();

  // Top-level windows, frontmost first.
  std::vector<WindowHandle> zOrder;
  WindowHandle active = nullptr;
  WindowHandle focus = nullptr;

  // Changes of anything shown on the screen count up; the shell connection republishes.
  void Touch();
  uint64_t Generation() const;

 private:
  std::recursive_mutex mutex_;
  std::unordered_map<uint64_t, std::shared_ptr<WindowObject>> windows_;
  uint32_t nextId_ = 1;
  uint64_t generation_ = 1;
};

uint64_t RawHandle(WindowHandle handle);
bool IsLocalHandle(WindowHandle handle);
ProcessId HandleProcess(WindowHandle handle);

// The procedure call itself, on the calling thread.
intptr_t CallProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
WindowHandle TopLevelOf(WindowHandle window);
// Data of a built-in control, null when the window is not of that kind.
template <typename T>
std::shared_ptr<T> DataOf(WindowHandle window) {
  auto object = Object(window);
  return object ? std::dynamic_pointer_cast<T>(object->data) : nullptr;
}
void SetData(WindowHandle window, std::shared_ptr<ControlData> data);
void NotifyParent(WindowHandle control, int32_t code, NotifyHeader* header);
void CommandParent(WindowHandle control, uint32_t notification);

// Registered classes (WindowClasses.cpp): the class named `className`, false when none.
bool FindClass(std::u16string_view className, std::u16string* name, WindowClass* windowClass);

// Creation with a hook that fills in the object before kWmCreate (dialogs, bars, boxes).
struct CreateArgs {
  std::u16string_view className;
  std::u16string_view text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int x = kUseDefault, y = kUseDefault, width = kUseDefault, height = kUseDefault;
  WindowHandle parent = nullptr;
  int id = 0;
  ModuleHandle instance = nullptr;
  void* createParam = nullptr;
};
WindowHandle CreateWindowWith(const CreateArgs& args, const std::function<void(WindowObject&)>& prepare);
// True when `window` is `ancestor` or lies inside it.
bool IsAncestor(WindowHandle ancestor, WindowHandle window);
// Topmost windows stay in front of all others, in their own order.
void KeepTopmostInFront(std::vector<WindowHandle>& z);
// The frontmost visible top-level window that can be active (not a bar), or null.
WindowHandle NextActiveCandidate(WindowHandle except);
// Timers (Timers.cpp): runs the callback of a timer, false when it has none; forgets
// every timer of a window that goes.
bool RunTimerCallback(WindowHandle window, uintptr_t id, uint32_t time);
void KillWindowTimers(WindowHandle window);
// The loop of a modal dialog, message box or popup menu: handles messages until
// `finished` says so, passing them through `dialog`'s keyboard handling when given. A quit
// message met inside belongs to the loop outside: it is posted again and the modal loop
// ends at once; the result is then false.
bool RunModalLoop(const std::function<bool()>& finished, WindowHandle dialog = nullptr);
// Posts input to the thread that owns the active window (the calling thread if none).
bool PostInput(uint32_t kind, uintptr_t wParam);
// The text of a pending tap, removed as it is taken; the outcome of a routed tap.
std::u16string TakeTapText(uintptr_t id);
uintptr_t StoreTapText(std::u16string text);
// A pending touch of the screen, kept under an id of the same numbering as the taps'.
struct PendingTouch {
  uint32_t action = kTouchTap;
  Point at;
};
uintptr_t StoreTouch(PendingTouch touch);
std::optional<PendingTouch> TakeTouch(uintptr_t id);
void RecordTapOutcome(uintptr_t id, bool matched);
std::optional<bool> TapOutcome(uintptr_t id);
bool TapPending(uintptr_t id);  // not yet taken by the UI thread
// Records where a tap touched the screen (GetMessagePos).
void SetPointerPosition(Point screen);
constexpr uint32_t kWmGetDlgCode = 0x0087;
constexpr intptr_t kDlgcWantArrows = 0x0001;
constexpr intptr_t kDlgcWantChars = 0x0080;

// The library (device path) a resource of a module lives in, whose folder holds its
// pictures; empty for the program's own resources, which lie beside the program.
std::u16string ModuleOfResource(const void* resource);

// Registers the built-in control classes once.
void EnsureBuiltInClasses();
void RegisterControlClasses();
void RegisterDialogClass();
void RegisterMenuClasses();

// Routing of the keypad and of taps (Input.cpp).
void RouteKey(uint32_t key);
bool RouteTap(const std::u16string& text);
bool RouteText(const std::u16string& text);
// A touch of the screen (Input.cpp): finds what lies under the point and sends it the
// touch messages; false when nothing there takes it.
bool RoutePoint(uint32_t action, Point screen);
// The active top-level window the keypad drives: the active one, else the frontmost.
WindowHandle ActiveTopLevel();
// The touch messages' lParam.
inline intptr_t PointParam(Point p) {
  return static_cast<intptr_t>(MakeParam(static_cast<uint32_t>(p.x < 0 ? 0 : p.x), static_cast<uint32_t>(p.y < 0 ? 0 : p.y)));
}
inline Point ParamPoint(intptr_t lParam) {
  return Point{static_cast<int>(static_cast<int16_t>(LowWord(static_cast<uintptr_t>(lParam)))),
               static_cast<int>(static_cast<int16_t>(HighWord(static_cast<uintptr_t>(lParam))))};
}
// A press that moves less than this along both axes is a tap; one that moves further drags.
constexpr int kDragSlop = 4;
// Whether a touch that went down at `down` and is now at `at` has moved past the tap's slop.
inline bool PastDragSlop(Point down, Point at) {
  return std::abs(at.x - down.x) >= kDragSlop || std::abs(at.y - down.y) >= kDragSlop;
}

// Geometry of the screen's controls, shared by their descriptions (which the page draws)
// and their hit tests (which the page's taps reach).
constexpr int kListRowHeight = 20;
constexpr int kListHeaderHeight = 20;
constexpr int kListCheckWidth = 16;
constexpr int kScrollBarWidth = 8;
constexpr int kSpinArrowWidth = 14;
constexpr int kEditPadding = 3;
// A scroll bar of `total` units of which `shown` show from `first`, along `length`
// pixels: the thumb's offset and length.
struct ScrollThumb {
  int offset = 0;
  int length = 0;
};
ScrollThumb ThumbOf(int length, int total, int shown, int first);
// Which part of a bar of `length` pixels a point `at` along it hits.
HitPart ScrollPartAt(int at, int length, int total, int shown, int first);
// The description of a scroll bar: its rectangle and its thumb's, in client coordinates.
JsonValue ScrollBarValue(const Rect& bar, bool vertical, int total, int shown, int first);
// Handling of a key by the open popup menu, if one is open; true when consumed.
bool MenuHandleKey(uint32_t key);
bool MenuHandleTap(const std::u16string& text);
bool MenuIsOpen();
// The open menu's item (or kOutsideMenu) at a screen point; a tap or release there
// chooses the item or, outside, closes the menu without a choice.
ControlHit MenuHitTest(Point screen, int* level);
bool MenuHandlePoint(uint32_t action, Point screen);
void DescribeOpenMenu(JsonValue& out);
// Soft keys of a top-level window: true when the window has a bar that handled the key.
bool SoftKeyPress(WindowHandle topLevel, int index);
// Whether the window shows soft keys (a bar of its own, or a message box's buttons).
bool ShowsSoftKeys(WindowHandle topLevel);
// Presses the soft key at `index` of a window, its bar's or a message box's.
bool PressSoftKey(WindowHandle topLevel, int index);
// Answers a message box with its button at `index`; false when it has none there.
bool MessageBoxPress(WindowHandle box, int index);
bool SoftKeyTap(WindowHandle topLevel, const std::u16string& text);
bool BarOverridesBack(WindowHandle bar);
void DescribeSoftKeys(WindowHandle bar, JsonValue& out);
// Dialog focus navigation (Dialog.cpp): moves the focus to the next (or previous)
// control that takes it; false when there is none.
bool MoveDialogFocus(WindowHandle dialog, bool forward);
WindowHandle FirstTabStop(WindowHandle dialog);

// A drawing surface (Drawing.cpp): what is drawn on it, as a display list of operations
// the screen renders, and as the summary an owner-drawn row shows (its texts, its icons,
// its background picture, whether it is highlighted).
struct DeviceContext {
  JsonValue ops = JsonValue::Array();
  JsonValue texts = JsonValue::Array();
  JsonValue images = JsonValue::Array();
  std::u16string background;
  bool highlighted = false;
  bool focusRect = false;
  uint32_t textColour = 0x000000;
};
// A colour as 0x00BBGGRR in the screen's "#rrggbb".
std::string ColourText(uint32_t colour);
// Sends kWmPaint when the window's drawing is out of date (Painting.cpp).
void PaintIfNeeded(WindowHandle window);

// Screen descriptions (Describe.cpp); a top-level window's is in WindowInspection.h.
// Everything this process shows: its visible top-level windows, frontmost first.
JsonValue DescribeProcess();
// Calls the owner's kWmDrawItem for an owner-drawn row and returns what it drew.
JsonValue DrawOwnerItem(WindowHandle control, int item, uint32_t state, const Rect& rect, intptr_t itemData,
                        uint32_t controlType);

// The shell connection (ConnectionToShell.cpp). Without a shell these report failure and
// the program keeps to its own windows.
void OnTopLevelChanged();
bool ShellPostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
WindowHandle ShellFindWindow(std::u16string_view className, std::u16string_view title);
bool ShellBringToFront(WindowHandle window);
WindowHandle ShellForegroundWindow();
// The screen rectangle of another process's window, as the shell last reported it.
std::optional<Rect> ShellWindowRect(WindowHandle window);

}  // namespace handset::windows
