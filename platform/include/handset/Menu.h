// Menus, popup menus and soft-key bars of the handset.
//
// A menu is a list of items (command items, separators, popups). A soft-key bar belongs
// to a top-level window and shows its buttons on the two soft keys; a button sends its
// command to the owner or opens its popup menu. The handset has no in-place rename of a
// menu item: removal and insertion at the same position replace one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "handset/Window.h"

#pragma GCC visibility push(default)

namespace handset {

struct MenuTag;
using MenuHandle = MenuTag*;

constexpr uint32_t kMfString = 0x0000;
constexpr uint32_t kMfByCommand = 0x0000;
constexpr uint32_t kMfGrayed = 0x0001;
constexpr uint32_t kMfDisabled = 0x0002;
constexpr uint32_t kMfUnchecked = 0x0000;
constexpr uint32_t kMfChecked = 0x0008;
constexpr uint32_t kMfPopup = 0x0010;
constexpr uint32_t kMfByPosition = 0x0400;
constexpr uint32_t kMfSeparator = 0x0800;

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// A menu built from a menu resource; the caller destroys it.
MenuHandle LoadMenu(ModuleHandle instance, int id);
bool DestroyMenu(MenuHandle menu);  // with its popups
bool IsMenu(MenuHandle menu);
int GetMenuItemCount(MenuHandle menu);  // -1 for a handle that is not a menu
// The command of the item at `position`; -1 for a popup, a separator, or no such item.
int GetMenuItemID(MenuHandle menu, int position);
MenuHandle GetSubMenu(MenuHandle menu, int position);

struct MenuItemInfo {
  uint32_t flags = 0;     // kMfSeparator, kMfPopup, kMfChecked, kMfGrayed
  int id = 0;
  std::u16string text;
  MenuHandle popup = nullptr;
};
// The item at a position or with a command (flags: kMfByPosition or kMfByCommand; by
// command searches popups too). False when there is no such item.
bool GetMenuItemInfo(MenuHandle menu, uint32_t item, uint32_t flags, MenuItemInfo* info);
bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t idOrPopup, std::u16string_view text);
// Inserts before the item at `position` (kMfByPosition) or before the item with that
// command; a position at or past the end appends.
bool InsertMenu(MenuHandle menu, uint32_t item, uint32_t flags, uintptr_t idOrPopup, std::u16string_view text);
// Removes an item (a popup is detached, not destroyed).
bool RemoveMenu(MenuHandle menu, uint32_t item, uint32_t flags);
// The previous check state (kMfChecked or kMfUnchecked), or -1 when there is no such item.
int CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);

constexpr uint32_t kTpmLeftAlign = 0x0000;
constexpr uint32_t kTpmTopAlign = 0x0000;
constexpr uint32_t kTpmBottomAlign = 0x0020;
constexpr uint32_t kTpmReturnCmd = 0x0100;
// Shows a popup menu at a screen point and waits until the user chooses an item or
// dismisses it. The chosen command is posted to `owner` as kWmCommand, or returned with
// kTpmReturnCmd (0 when dismissed).
int TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner);

// Accelerators: a table of keys that become commands. TranslateAccelerator turns a key
// press (of the keypad or posted) found in the table into kWmCommand for `window` (high
// word 1) and reports true; the loop then does not dispatch it.
struct AcceleratorTag;
using AcceleratorHandle = AcceleratorTag*;
AcceleratorHandle LoadAccelerators(ModuleHandle instance, int id);  // null when none
bool TranslateAccelerator(WindowHandle window, AcceleratorHandle table, const Message& message);

// ---- soft-key bars ----
constexpr uint32_t kShcmbfEmptyBar = 0x0001;
constexpr uint32_t kShcmbfHidden = 0x0002;
constexpr uint32_t kShcmbfHideSipButton = 0x0004;
constexpr uint32_t kShcmbfColorBk = 0x0008;
constexpr uint32_t kShcmbfHMenu = 0x0010;  // barId names a menu: each top-level item is a key

// The creation record of a soft-key bar, as the suite fills it in.
struct SoftKeyBarInfo {
  uint32_t size = sizeof(SoftKeyBarInfo);
  WindowHandle owner = nullptr;
  uint32_t flags = 0;
  int barId = 0;
  ModuleHandle instance = nullptr;
  int bitmapId = 0;
  int bitmapImages = 0;
  WindowHandle bar = nullptr;  // filled in on success
  uint32_t background = 0;
};
// Creates the bar from its resource and attaches it to the owner (the owner's earlier
// bar is destroyed). False (kErrorInvalidParameter) when the record or the resource is
// not valid. The bar window is destroyed with its owner.
bool CreateSoftKeyBar(SoftKeyBarInfo* info);
// The bar of a top-level window, null when it has none.
WindowHandle GetSoftKeyBar(WindowHandle owner);

// Messages to a bar window.
constexpr uint32_t kTbGetButtonInfo = kWmUser + 63;
constexpr uint32_t kTbSetButtonInfo = kWmUser + 64;      // wParam command, lParam ButtonInfo*
constexpr uint32_t kTbButtonCount = kWmUser + 24;
constexpr uint32_t kShcmbmSetSubMenu = kWmUser + 400;
constexpr uint32_t kShcmbmGetSubMenu = kWmUser + 401;   // lParam command: the popup or null
constexpr uint32_t kShcmbmGetMenu = kWmUser + 402;
constexpr uint32_t kShcmbmOverrideKey = kWmUser + 403;  // wParam key, lParam flags
constexpr uint32_t kTbifText = 0x00000002;
constexpr uint32_t kTbifState = 0x00000004;
constexpr uint32_t kTbifCommand = 0x00000020;
constexpr uint32_t kTbstateEnabled = 0x04;
constexpr uint32_t kTbstateHidden = 0x08;
// Flags of the key override: the key no longer does its default, and the owner gets
// kWmHotKey (low word: flags, high word: the key) for its presses.
constexpr uint32_t kShmbofNoDefault = 0x00000001;
constexpr uint32_t kShmbofNotify = 0x00000002;
constexpr intptr_t MakeOverrideFlags(uint32_t mask, uint32_t value) { return static_cast<intptr_t>(MakeParam(mask, value)); }

struct ButtonInfo {
  uint32_t size = sizeof(ButtonInfo);
  uint32_t mask = 0;
  int command = 0;
  int image = 0;
  uint8_t state = 0;
  uint8_t style = 0;
  uint16_t width = 0;
  intptr_t param = 0;
  char16_t* text = nullptr;
  int textMax = 0;
};

// The Back key of an overridden bar: erases the last character of the focused edit field
// (a long press empties it). Programs call it from their kWmHotKey handling; the default
// procedures do it by themselves.
void SendBackToFocusWindow(uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace handset

#pragma GCC visibility pop
