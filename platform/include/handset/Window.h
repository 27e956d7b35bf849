// Windows of the handset: classes, procedures, the window tree, focus, activation,
// sending and posting messages, and the message loop.
//
// A program keeps its windows in its own process. A window belongs to the thread that
// created it and its procedure runs there; sending to another thread's window runs the
// procedure on that thread. Handles carry the owning process, so a handle found through
// the shell (FindWindow) designates a window of another process.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "handset/Messages.h"
#include "handset/Program.h"

#pragma GCC visibility push(default)

namespace handset {

// Window messages whose numbers the suite depends on.
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmEnable = 0x000A;
constexpr uint32_t kWmSetText = 0x000C;
constexpr uint32_t kWmGetText = 0x000D;
constexpr uint32_t kWmGetTextLength = 0x000E;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmDrawItem = 0x002B;
constexpr uint32_t kWmNotify = 0x004E;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmInitDialog = 0x0110;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmHotKey = 0x0312;

// Activation states (low word of kWmActivate's wParam; the high word is "minimised").
constexpr uint32_t kWaInactive = 0;
constexpr uint32_t kWaActive = 1;
constexpr uint32_t kWaClickActive = 2;
// kWmSize's wParam.
constexpr uint32_t kSizeRestored = 0;
constexpr uint32_t kSizeMinimized = 1;

// Command results shared by dialogs and message boxes.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Window styles.
constexpr uint32_t kWsOverlapped = 0x00000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsDisabled = 0x08000000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsVScroll = 0x00200000;
constexpr uint32_t kWsHScroll = 0x00100000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kWsExTopmost = 0x00000008;
constexpr uint32_t kWsExNoActivate = 0x08000000;

// Class styles (kept for the record; every window here repaints as a whole).
constexpr uint32_t kCsVRedraw = 0x0001;
constexpr uint32_t kCsHRedraw = 0x0002;

constexpr int kUseDefault = static_cast<int>(0x80000000);

// ShowWindow commands.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwMinimize = 6;
constexpr int kSwShow = 5;
constexpr int kSwShowNoActivate = 4;

// Virtual keys of the handset's keypad.
constexpr uint32_t kVkBack = 0x08;       // the erase key inside an edit field
constexpr uint32_t kVkReturn = 0x0D;     // the action key
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkTBack = 0x1B;      // the Back key
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkUp = 0x26;
constexpr uint32_t kVkRight = 0x27;
constexpr uint32_t kVkDown = 0x28;
constexpr uint32_t kVkTSoft1 = 0x70;     // left soft key
constexpr uint32_t kVkTSoft2 = 0x71;     // right soft key

// GetWindow relations.
constexpr uint32_t kGwHwndNext = 2;
constexpr uint32_t kGwHwndPrev = 3;
constexpr uint32_t kGwOwner = 4;
constexpr uint32_t kGwChild = 5;

// Window fields for GetWindowLong / SetWindowLong.
constexpr int kGwlStyle = -16;
constexpr int kGwlExStyle = -20;
constexpr int kGwlId = -12;
constexpr int kGwlUserData = -21;
constexpr int kGwlWndProc = -4;  // replacing it subclasses the window
constexpr int kDwlMsgResult = 0;  // a dialog's result of kWmNotify
constexpr int kDwlUser = 8;

struct Point {
  int x = 0;
  int y = 0;
};
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct WindowClass {
  uint32_t style = 0;
  WindowProcedure procedure = nullptr;
  ModuleHandle instance = nullptr;
  uint32_t background = 0xFFFFFF;  // colour as 0x00BBGGRR
  std::u16string_view className;
};

// kWmCreate's lParam points to this.
struct CreateInfo {
  void* createParam;
  ModuleHandle instance;
  WindowHandle parent;
  int x, y, width, height;
  uint32_t style;
  const char16_t* text;
  const char16_t* className;
};

// kWmNotify's lParam points to this header (controls extend it).
struct NotifyHeader {
  WindowHandle from;
  uintptr_t idFrom;
  int32_t code;
};
// Notifications every control sends.
constexpr int32_t kNmClick = -2;
constexpr int32_t kNmReturn = -4;
constexpr int32_t kNmSetFocus = -7;
constexpr int32_t kNmKillFocus = -8;

// The low and high 16-bit halves of message parameters, as the handset packs them.
constexpr uint32_t LowWord(uintptr_t v) { return static_cast<uint32_t>(v & 0xFFFF); }
constexpr uint32_t HighWord(uintptr_t v) { return static_cast<uint32_t>((v >> 16) & 0xFFFF); }
constexpr uintptr_t MakeParam(uint32_t low, uint32_t high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }

// Classes. A class name is unique in its process; false (kErrorAlreadyExists) on a second
// registration. Built-in control classes ("static", "edit", "button", "listbox",
// "msctls_updown32", "SysListView32", "SysTreeView32", "msctls_progress32") exist always.
bool RegisterClass(const WindowClass& windowClass);

// Creates a window. A child (kWsChild) needs a parent and takes `id` as its control
// identifier; a top-level window takes `parent` as its owner. kUseDefault for the
// position or size gives the screen's work area. Sends kWmCreate; a procedure that
// returns -1 from it destroys the window and CreateWindow returns null.
WindowHandle CreateWindow(std::u16string_view className, std::u16string_view text, uint32_t style,
                          int x, int y, int width, int height, WindowHandle parent, int id = 0,
                          ModuleHandle instance = nullptr, void* createParam = nullptr,
                          uint32_t exStyle = 0);
// Sends kWmDestroy to the window and then to each of its children, and to the windows it
// owns; a destroyed handle is no longer a window. False for a handle that is not one.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

bool ShowWindow(WindowHandle window, int command);  // the previous visibility
bool IsWindowVisible(WindowHandle window);
bool UpdateWindow(WindowHandle window);
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint = true);
// Places a window in the z-order (kHwndTopmost keeps a top-level window above the others)
// and moves, sizes, shows or hides it as the flags say.
inline const WindowHandle kHwndTop = nullptr;
inline const WindowHandle kHwndBottom = reinterpret_cast<WindowHandle>(1);
inline const WindowHandle kHwndTopmost = reinterpret_cast<WindowHandle>(-1);
inline const WindowHandle kHwndNoTopmost = reinterpret_cast<WindowHandle>(-2);
constexpr uint32_t kSwpNoSize = 0x0001;
constexpr uint32_t kSwpNoMove = 0x0002;
constexpr uint32_t kSwpNoZOrder = 0x0004;
constexpr uint32_t kSwpNoActivate = 0x0010;
constexpr uint32_t kSwpShowWindow = 0x0040;
constexpr uint32_t kSwpHideWindow = 0x0080;
bool SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int width, int height, uint32_t flags);
// Sizes of the screen and of icons.
constexpr int kSmCxScreen = 0;
constexpr int kSmCyScreen = 1;
constexpr int kSmCxIcon = 11;
constexpr int kSmCyIcon = 12;
constexpr int kSmCxSmIcon = 49;
constexpr int kSmCySmIcon = 50;
int GetSystemMetrics(int index);
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);
// Screen coordinates of the window; the client rectangle starts at 0, 0.
bool GetWindowRect(WindowHandle window, Rect* rect);
bool GetClientRect(WindowHandle window, Rect* rect);

bool SetWindowText(WindowHandle window, std::u16string_view text);
// Copies at most cap-1 units and a terminator; the units copied.
int GetWindowText(WindowHandle window, char16_t* buffer, int cap);
std::u16string GetWindowText(WindowHandle window);
int GetWindowTextLength(WindowHandle window);
std::u16string GetClassName(WindowHandle window);

intptr_t GetWindowLong(WindowHandle window, int field);
intptr_t SetWindowLong(WindowHandle window, int field, intptr_t value);  // the old value
// Named values of a window, such as the object a wrapped procedure belongs to; names
// compare without regard to case. A window's values go with it.
bool SetProp(WindowHandle window, std::u16string_view name, intptr_t value);
intptr_t GetProp(WindowHandle window, std::u16string_view name);  // 0 when not set
intptr_t RemoveProp(WindowHandle window, std::u16string_view name);  // the value it had

WindowHandle GetParent(WindowHandle window);  // the parent of a child, the owner of a top-level window
WindowHandle GetWindow(WindowHandle window, uint32_t relation);
// Every descendant, depth first in child order; stops when `visit` returns false.
using WindowVisitor = bool (*)(WindowHandle window, intptr_t context);
bool EnumChildWindows(WindowHandle parent, WindowVisitor visit, intptr_t context);
std::vector<WindowHandle> ChildWindows(WindowHandle parent);  // direct children, in order
// Top-level windows of this process, frontmost first.
std::vector<WindowHandle> TopLevelWindows();

WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle window);
bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text);
bool SetDlgItemInt(WindowHandle dialog, int id, unsigned value, bool isSigned);
unsigned GetDlgItemInt(WindowHandle dialog, int id, bool* translated, bool isSigned);
intptr_t SendDlgItemMessage(WindowHandle dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Focus and activation. SetFocus activates the control's top-level window when needed
// and returns the window that had the focus.
WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();
WindowHandle SetActiveWindow(WindowHandle window);
WindowHandle GetActiveWindow();
// Brings a top-level window (of this or, through the shell, of another process) to the
// front and activates it. `window` may be a child; its top-level window is meant.
bool SetForegroundWindow(WindowHandle window);
WindowHandle GetForegroundWindow();
// Finds a top-level window by class and title (either may be empty for "any"); windows
// of other processes are found through the shell when one runs.
WindowHandle FindWindow(std::u16string_view className, std::u16string_view title);

// Messages. Sending to a window of the calling thread calls its procedure directly; to
// another thread's window it runs there and waits (see CallOnThread). Posting puts the
// message into the owning thread's queue; a window of another process is reached through
// the shell (posting only).
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls a procedure taken from kGwlWndProc (the one a subclass replaced).
intptr_t CallWindowProc(WindowProcedure procedure, WindowHandle window, uint32_t message, uintptr_t wParam,
                        intptr_t lParam);
// Turns key presses into characters (digits and letters of the keypad).
bool TranslateMessage(const Message& message);
// Calls the procedure of the message's window; input messages of the shell (keys, taps)
// are routed to the focused window here.
intptr_t DispatchMessage(const Message& message);
// The usual loop: get, (dialog keys for modeless dialogs), translate, dispatch, until
// kWmQuit; returns its exit code.
int RunMessageLoop();

// Timers bound to a window (or to the thread when window is null). kWmTimer arrives
// with the timer's id; when `callback` is given, DispatchMessage calls it instead.
using TimerCallback = void (*)(WindowHandle window, uint32_t message, uintptr_t id, uint32_t time);
uintptr_t SetTimer(WindowHandle window, uintptr_t id, uint32_t elapse, TimerCallback callback = nullptr);
bool KillTimer(WindowHandle window, uintptr_t id);

// Input as the keypad produces it: the key goes to the calling thread's queue and is
// routed, when dispatched, to the focused window of the active window (soft keys to its
// soft-key bar, Back as the handset handles it). The shell delivers its input this way.
bool PressKey(uint32_t virtualKey);
// Chooses, as a tap would, the thing that shows `text` on the active screen: an item of
// an open menu, a button of a message box, a soft key, a list or tree row, a button.
// The choice is made when dispatched; false when nothing matches at that time.
bool TapText(std::u16string_view text);
// Touches the screen at a point (screen coordinates), as the touch screen does: a tap
// (kTouchTap: down and up at once), or the press, moves and release of a drag. When
// dispatched, the window system finds what lies under the point (an open menu, the soft
// keys, the top-level windows in z-order, the deepest child there) and sends it
// kWmLButtonDown, kWmMouseMove and kWmLButtonUp with the point in its client coordinates
// (lParam: x in the low word, y in the high word); the window a press found gets the
// moves and the release. A tap outside an open menu closes it without a choice.
constexpr uint32_t kTouchTap = 0;
constexpr uint32_t kTouchPress = 1;
constexpr uint32_t kTouchMove = 2;
constexpr uint32_t kTouchRelease = 3;
bool TouchScreen(uint32_t action, Point screen);
// Types text into the focused window of the active screen, one character after the
// other, as a keyboard would (the handset's edit fields take any character).
bool TypeText(std::u16string_view text);
// Where the pen last touched the screen, in screen coordinates: a control that takes a tap
// records the point of the part tapped, so that its owner can ask the control which part
// that was (a tree's hit test).
Point GetMessagePos();
// Converts a point in screen coordinates to the window's client coordinates.
bool ScreenToClient(WindowHandle window, Point* point);

}  // namespace handset

#pragma GCC visibility pop
