// Menu objects, menus loaded from menu resources, and the popup menu that is open on
// the screen while TrackPopupMenu waits for a choice.
#include "handset/Menu.h"

#include <algorithm>
#include <map>
#include <memory>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Resources.h"

namespace handset {
namespace windows {

namespace {

// An item refers to its submenu by handle, and that handle is looked up again on each use. A
// submenu that has been destroyed is therefore just not found, with no dangling pointer left
// behind.
struct MenuItemObject {
  uint32_t flags = 0;
  int id = 0;
  std::u16string text;
  MenuHandle popup = nullptr;
};

struct MenuObject {
  bool popup = false;
  std::vector<MenuItemObject> items;
};

// The keys are the handle values themselves. The map is allocated once and not deleted, so it
// stays usable while other static objects are destroyed at exit.
std::map<uintptr_t, std::shared_ptr<MenuObject>>& Menus() {
  static auto* menus = new std::map<uintptr_t, std::shared_ptr<MenuObject>>();
  return *menus;
}
// Handles only count upward, so the handle of a destroyed menu does not come to mean a newer one.
uintptr_t nextMenu = 0x1000;

// Menus share the window table's lock. It is recursive, so code that holds it may call FindMenu
// without deadlocking.
std::recursive_mutex& MenuLock() { return WindowTable::Get().Lock(); }

// The lock covers only the lookup. The shared pointer keeps the object alive if DestroyMenu drops
// it from the table meanwhile, but callers lock again before touching its items.
std::shared_ptr<MenuObject> FindMenu(MenuHandle menu) {
  std::lock_guard lock(MenuLock());
  auto it = Menus().find(reinterpret_cast<uintptr_t>(menu));
  return it == Menus().end() ? nullptr : it->second;
}

MenuHandle NewMenu(bool popup) {
  std::lock_guard lock(MenuLock());
  auto m = std::make_shared<MenuObject>();
  m->popup = popup;
  uintptr_t id = nextMenu++;
  Menus()[id] = m;
  return reinterpret_cast<MenuHandle>(id);
}

// Position of an item (by position or by command) in this menu only; -1 when absent.
int Locate(const MenuObject& m, uint32_t item, uint32_t flags) {
  // Positions count from zero, so in a menu of three items position 3 is already absent.
  if (flags & kMfByPosition) return item < m.items.size() ? static_cast<int>(item) : -1;
  for (size_t i = 0; i < m.items.size(); ++i) {
    const auto& it = m.items[i];
    // Popups and separators are passed over because their id is not a command: a separator usually
    // holds 0 and a resource popup holds its own identifier. With duplicate commands the first one
    // wins.
    if (!(it.flags & (kMfPopup | kMfSeparator)) && static_cast<uint32_t>(it.id) == item) return static_cast<int>(i);
  }
  return -1;
}

// Finds an item by command in a menu or its popups.
bool LocateDeep(MenuHandle menu, uint32_t item, uint32_t flags, std::shared_ptr<MenuObject>* owner, int* at) {
  auto m = FindMenu(menu);
  if (!m) return false;
  int pos = Locate(*m, item, flags);
  if (pos >= 0) {
    *owner = m;
    *at = pos;
    return true;
  }
  // A position has meaning only in the menu that was named, so popups are not searched for it.
  if (flags & kMfByPosition) return false;
  for (auto& it : m->items) {
    if (it.popup && LocateDeep(it.popup, item, flags, owner, at)) return true;
  }
  return false;
}

// Turns a flat entry list into nested menus and returns the first entry not consumed. For popup
// File, item Open, end, item Exit, the inner call adds Open to the submenu and returns the address
// of Exit, where the outer loop goes on. Reaching `end` also stops a level that has no end entry.
const MenuEntry* Build(MenuHandle menu, const MenuEntry* e, const MenuEntry* end) {
  while (e < end) {
    switch (e->kind) {
      case MenuEntryKind::kEnd: return e + 1;
      case MenuEntryKind::kSeparator: AppendMenu(menu, kMfSeparator, 0, {}); ++e; break;
      case MenuEntryKind::kItem: AppendMenu(menu, kMfString, static_cast<uintptr_t>(e->id), e->text); ++e; break;
      case MenuEntryKind::kPopup: {
        MenuHandle sub = CreatePopupMenu();
        const MenuEntry* next = Build(sub, e + 1, end);
        // The submenu handle travels in the integer argument. InsertMenu rejects an unknown popup,
        // so the submenu has to exist before this call.
        AppendMenu(menu, kMfPopup, reinterpret_cast<uintptr_t>(sub), e->text);
        // A popup of a resource keeps its identifier, which relabelling uses as its key.
        if (auto m = FindMenu(menu)) {
          std::lock_guard lock(MenuLock());
          // InsertMenu leaves the id of a popup at 0, so it is set afterwards on the item just
          // appended.
          if (!m->items.empty()) m->items.back().id = e->id;
        }
        e = next;
        break;
      }
    }
  }
  return e;
}

// Drops the mnemonic marker, so "&Open" compares and displays as "Open".
std::u16string Plain(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'&') out += c;
  return out;
}

// The open popup menu: a stack of levels (a popup item opens the next one).
struct OpenLevel {
  MenuHandle menu;
  int highlight;
  Point at;
  uint32_t flags = 0;  // the alignment TrackPopupMenu was given
};
// The last level is the innermost one and receives the keys. Setting `finished` is what releases
// the loop in TrackPopupMenu, and `chosen` stays 0 when the menu is cancelled.
struct OpenMenu {
  std::vector<OpenLevel> levels;
  WindowHandle owner = nullptr;
  bool finished = false;
  int chosen = 0;
};
std::shared_ptr<OpenMenu> openMenu;

// Returns a copy, so callers can walk the items without holding the lock. A handle that no longer
// exists gives an empty list.
std::vector<MenuItemObject> ItemsOf(MenuHandle menu) {
  auto m = FindMenu(menu);
  if (!m) return {};
  std::lock_guard lock(MenuLock());
  return m->items;
}

constexpr int kMenuItemHeight = 20;
constexpr int kMenuSeparatorHeight = 6;
constexpr int kMenuPadding = 8;
constexpr uint32_t kAlignCenter = 0x0004;
constexpr uint32_t kAlignRight = 0x0008;

// Where a level of the open menu lies on the screen, and each of its items: wide enough
// for its longest item (as the screen shows it: its number, its text, its marks), at
// least three fifths of the screen; the first level where TrackPopupMenu put it, each
// further one a little to the right of and above the one that opened it.
struct LevelLayout {
  Rect rect;
  std::vector<Rect> items;
};
LevelLayout LayOut(size_t depth) {
  LevelLayout out;
  const ScreenSize screen = GetScreenSize();
  const OpenLevel& level = openMenu->levels[depth];
  auto items = ItemsOf(level.menu);
  int width = screen.width * 3 / 5, height = 2;
  int n = 0;
  for (const auto& item : items) {
    if (item.flags & kMfSeparator) {
      height += kMenuSeparatorHeight;
      continue;
    }
    std::u16string shown = Utf8ToUtf16(std::to_string(++n)) + u" " + Plain(item.text);
    int marks = ((item.flags & kMfChecked) ? 14 : 0) + ((item.flags & kMfPopup) ? 14 : 0);
    width = std::max(width, ScreenTextWidth(shown) + marks + 2 * kMenuPadding);
    height += kMenuItemHeight;
  }
  width = std::min(width, screen.width);
  height = std::min(height, screen.height);
  int left, top;
  if (depth == 0) {
    left = (level.flags & kAlignRight) ? level.at.x - width : (level.flags & kAlignCenter) ? level.at.x - width / 2 : level.at.x;
    top = (level.flags & kTpmBottomAlign) ? level.at.y - height : level.at.y;
  } else {
    const Rect parent = LayOut(depth - 1).rect;
    left = parent.left + 16;
    top = parent.bottom - 8 - height;
  }
  left = std::clamp(left, 0, std::max(0, screen.width - width));
  top = std::clamp(top, 0, std::max(0, screen.height - height));
  out.rect = Rect{left, top, left + width, top + height};
  int y = top + 1;
  for (const auto& item : items) {
    const int h = (item.flags & kMfSeparator) ? kMenuSeparatorHeight : kMenuItemHeight;
    out.items.push_back(Rect{left + 1, y, left + width - 1, y + h});
    y += h;
  }
  return out;
}

// Grayed items count as selectable here; ChooseAt is what refuses them. The result is -1 for a
// menu that is empty or has only separators.
int FirstSelectable(const std::vector<MenuItemObject>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].flags & kMfSeparator)) return static_cast<int>(i);
  return -1;
}

// Only records the outcome. MenuIsOpen turns false at once, while TrackPopupMenu drops the state
// after its loop has ended.
void Finish(int chosen) {
  if (!openMenu) return;
  openMenu->finished = true;
  openMenu->chosen = chosen;
  WindowTable::Get().Touch();
}

// Chooses the item at `index` of the innermost level: a popup opens, a command ends.
void ChooseAt(int index) {
  auto& level = openMenu->levels.back();
  auto items = ItemsOf(level.menu);
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const auto& item = items[index];
  if (item.flags & (kMfSeparator | kMfGrayed | kMfDisabled)) return;
  level.highlight = index;
  if (item.flags & kMfPopup) {
    auto sub = ItemsOf(item.popup);
    openMenu->levels.push_back({item.popup, FirstSelectable(sub), level.at, level.flags});
    WindowTable::Get().Touch();
    return;
  }
  Finish(item.id);
}

}  // namespace

void RegisterMenuClasses() {}

bool MenuIsOpen() { return openMenu && !openMenu->finished; }

// While a menu is open every key is reported as handled, even one that does nothing, so it does
// not reach the windows below.
bool MenuHandleKey(uint32_t key) {
  if (!MenuIsOpen()) return false;
  auto& level = openMenu->levels.back();
  auto items = ItemsOf(level.menu);
  const int n = static_cast<int>(items.size());
  switch (key) {
    case kVkUp:
    case kVkDown: {
      if (n == 0) break;
      int step = key == kVkDown ? 1 : -1;
      int i = level.highlight;
      // At most n steps, so a menu made only of separators cannot loop forever.
      for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative. With four items, Down from 3 gives
        // (3+1+4)%4 = 0 and Up from 0 gives 3. With no highlight, Down starts from -1 and lands on
        // 0, while Up starts from 0 and lands on 3.
        i = ((i < 0 ? (step > 0 ? -1 : 0) : i) + step + n) % n;
        if (!(items[i].flags & kMfSeparator)) break;
      }
      level.highlight = i;
      WindowTable::Get().Touch();
      break;
    }
    case kVkReturn:
    case kVkRight:
    case kVkTSoft1:
      ChooseAt(level.highlight);
      break;
    case kVkLeft:
    case kVkTBack:
      // Closes one level. Removing the outermost one cancels the menu, and since MenuIsOpen is
      // then false, later keys do not reach back() on an empty stack.
      openMenu->levels.pop_back();
      if (openMenu->levels.empty()) Finish(0);
      WindowTable::Get().Touch();
      break;
    case kVkTSoft2:
      Finish(0);
      break;
    default:
      // Digits choose the n-th item, counting the items that are not separators.
      if (key >= '1' && key <= '9') {
        int wanted = static_cast<int>(key - '1');
        for (int i = 0, k = 0; i < n; ++i) {
          if (items[i].flags & kMfSeparator) continue;
          // `k` advances only on items that are not separators. For New, separator, Open, the key
          // '2' gives wanted = 1 and picks index 2. A digit beyond the last item does nothing.
          if (k++ == wanted) {
            ChooseAt(i);
            break;
          }
        }
      }
      break;
  }
  return true;
}

// Searches from the innermost level outward, so a label present in two levels means the deeper
// one. Unlike a key, a tap that matches nothing is reported as not handled.
bool MenuHandleTap(const std::u16string& text) {
  if (!MenuIsOpen()) return false;
  for (int depth = static_cast<int>(openMenu->levels.size()) - 1; depth >= 0; --depth) {
    auto items = ItemsOf(openMenu->levels[depth].menu);
    for (size_t i = 0; i < items.size(); ++i) {
      if ((items[i].flags & kMfSeparator) || Plain(items[i].text) != Plain(text)) continue;
      // ChooseAt works on the last level, so the levels opened beyond the tapped one are closed
      // first.
      openMenu->levels.resize(static_cast<size_t>(depth) + 1);
      ChooseAt(static_cast<int>(i));
      return true;
    }
  }
  return false;
}

ControlHit MenuHitTest(Point screen, int* level) {
  if (!MenuIsOpen()) return ControlHit{HitPart::kNothing, -1, -1};
  for (size_t depth = openMenu->levels.size(); depth-- > 0;) {
    LevelLayout layout = LayOut(depth);
    if (!Contains(layout.rect, screen)) continue;
    if (level) *level = static_cast<int>(depth);
    for (size_t i = 0; i < layout.items.size(); ++i)
      if (Contains(layout.items[i], screen)) return ControlHit{HitPart::kMenuItem, static_cast<int>(i), -1};
    return ControlHit{HitPart::kMenuItem, -1, -1};
  }
  return ControlHit{HitPart::kOutsideMenu, -1, -1};
}

bool MenuHandlePoint(uint32_t action, Point screen) {
  if (!MenuIsOpen()) return false;
  int depth = -1;
  ControlHit hit = MenuHitTest(screen, &depth);
  if (hit.part == HitPart::kOutsideMenu) {
    // A tap outside the menu closes it without a choice; the tap does nothing else.
    if (action == kTouchTap || action == kTouchRelease) Finish(0);
    return true;
  }
  if (hit.item < 0) return true;
  auto items = ItemsOf(openMenu->levels[static_cast<size_t>(depth)].menu);
  if (hit.item >= static_cast<int>(items.size()) || (items[hit.item].flags & kMfSeparator)) return true;
  openMenu->levels.resize(static_cast<size_t>(depth) + 1);
  if (action == kTouchPress || action == kTouchMove) {
    // A finger held on an item highlights it; lifting it there chooses it.
    openMenu->levels.back().highlight = hit.item;
    WindowTable::Get().Touch();
    return true;
  }
  ChooseAt(hit.item);
  WindowTable::Get().Touch();
  return true;
}

void DescribeOpenMenu(JsonValue& out) {
  out = JsonValue::Array();
  if (!MenuIsOpen()) return;
  for (size_t depth = 0; depth < openMenu->levels.size(); ++depth) {
    const auto& level = openMenu->levels[depth];
    const LevelLayout layout = LayOut(depth);
    JsonValue l = JsonValue::Object();
    l["x"] = level.at.x;
    l["y"] = level.at.y;
    l["rect"] = RectValue(layout.rect);
    JsonValue items = JsonValue::Array();
    auto list = ItemsOf(level.menu);
    for (size_t i = 0; i < list.size(); ++i) {
      JsonValue it = JsonValue::Object();
      const auto& item = list[i];
      if (i < layout.items.size()) it["rect"] = RectValue(layout.items[i]);
      if (item.flags & kMfSeparator) {
        it["separator"] = true;
      } else {
        it["text"] = Plain(item.text);
        it["id"] = item.id;
        if (item.flags & kMfChecked) it["checked"] = true;
        if (item.flags & (kMfGrayed | kMfDisabled)) it["grayed"] = true;
        if (item.flags & kMfPopup) it["popup"] = true;
      }
      if (static_cast<int>(i) == level.highlight) it["highlighted"] = true;
      items.Push(std::move(it));
    }
    l["items"] = std::move(items);
    out.Push(std::move(l));
  }
}

}  // namespace windows

using namespace windows;

MenuHandle CreateMenu() { return NewMenu(false); }
MenuHandle CreatePopupMenu() { return NewMenu(true); }

// Each call builds a separate set of menus, so changing one leaves the template and other loaded
// copies alone. The result stays in the table until DestroyMenu.
MenuHandle LoadMenu(ModuleHandle instance, int id) {
  const MenuTemplate* t = FindMenuTemplate(instance, id);
  if (t == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  MenuHandle menu = CreateMenu();
  Build(menu, t->entries.data(), t->entries.data() + t->entries.size());
  return menu;
}

bool DestroyMenu(MenuHandle menu) {
  auto m = FindMenu(menu);
  if (!m) return false;
  std::vector<MenuHandle> popups;
  {
    std::lock_guard lock(MenuLock());
    for (auto& it : m->items)
      if (it.popup) popups.push_back(it.popup);
    // The entry goes before the submenus are destroyed, so a menu that contains itself is not
    // found the second time and the recursion ends.
    Menus().erase(reinterpret_cast<uintptr_t>(menu));
  }
  for (MenuHandle p : popups) DestroyMenu(p);
  return true;
}

bool IsMenu(MenuHandle menu) { return FindMenu(menu) != nullptr; }

int GetMenuItemCount(MenuHandle menu) {
  auto m = FindMenu(menu);
  if (!m) {
    SetLastError(kErrorInvalidHandle);
    return -1;
  }
  std::lock_guard lock(MenuLock());
  return static_cast<int>(m->items.size());
}

int GetMenuItemID(MenuHandle menu, int position) {
  auto m = FindMenu(menu);
  if (!m || position < 0) return -1;
  std::lock_guard lock(MenuLock());
  if (position >= static_cast<int>(m->items.size())) return -1;
  const auto& it = m->items[position];
  // The identifier of a resource popup is not given here; GetMenuItemInfo by position does return
  // it.
  if (it.flags & (kMfPopup | kMfSeparator)) return -1;
  return it.id;
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
  auto m = FindMenu(menu);
  if (!m || position < 0) return nullptr;
  std::lock_guard lock(MenuLock());
  if (position >= static_cast<int>(m->items.size())) return nullptr;
  return m->items[position].popup;
}

bool GetMenuItemInfo(MenuHandle menu, uint32_t item, uint32_t flags, MenuItemInfo* info) {
  std::shared_ptr<MenuObject> owner;
  int at = -1;
  if (!LocateDeep(menu, item, flags, &owner, &at)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // A null `info` turns the call into a test for whether the item exists.
  if (info) {
    std::lock_guard lock(MenuLock());
    const auto& it = owner->items[at];
    info->flags = it.flags;
    info->id = it.id;
    info->text = it.text;
    info->popup = it.popup;
  }
  return true;
}

bool InsertMenu(MenuHandle menu, uint32_t item, uint32_t flags, uintptr_t idOrPopup, std::u16string_view text) {
  auto m = FindMenu(menu);
  if (!m) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  MenuItemObject entry;
  // Only type and state bits are stored; addressing bits such as kMfByPosition belong to this call
  // alone.
  entry.flags = flags & (kMfSeparator | kMfPopup | kMfChecked | kMfGrayed | kMfDisabled);
  if (flags & kMfPopup) {
    entry.popup = reinterpret_cast<MenuHandle>(idOrPopup);
    if (!FindMenu(entry.popup)) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
  } else {
    entry.id = static_cast<int>(idOrPopup);
  }
  if (!(flags & kMfSeparator)) entry.text = std::u16string(text);
  std::lock_guard lock(MenuLock());
  // The new item goes in front of the one found. A command is looked up in this menu only, not in
  // its popups.
  int pos = Locate(*m, item, flags);
  if (pos < 0) {
    if (!(flags & kMfByPosition)) {
      SetLastError(kErrorInvalidParameter);
      return false;
    }
    // A position past the end appends: position 9 in a menu of three inserts at 3. A command that
    // is not found fails instead.
    pos = static_cast<int>(m->items.size());
  }
  m->items.insert(m->items.begin() + pos, std::move(entry));
  WindowTable::Get().Touch();
  return true;
}

bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t idOrPopup, std::u16string_view text) {
  int count = GetMenuItemCount(menu);
  if (count < 0) return false;
  // The count is one past the last position, so Locate finds nothing and InsertMenu places the
  // item at the end.
  return InsertMenu(menu, static_cast<uint32_t>(count), flags | kMfByPosition, idOrPopup, text);
}

bool RemoveMenu(MenuHandle menu, uint32_t item, uint32_t flags) {
  std::shared_ptr<MenuObject> owner;
  int at = -1;
  if (!LocateDeep(menu, item, flags, &owner, &at)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  std::lock_guard lock(MenuLock());
  // Removing a popup item does not destroy its submenu, whose handle stays valid until DestroyMenu
  // is called on it.
  owner->items.erase(owner->items.begin() + at);
  WindowTable::Get().Touch();
  return true;
}

int CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  std::shared_ptr<MenuObject> owner;
  int at = -1;
  if (!LocateDeep(menu, item, flags, &owner, &at)) return -1;
  std::lock_guard lock(MenuLock());
  auto& it = owner->items[at];
  // The old state is read before the change and returned as 0 or kMfChecked; -1 is kept for an
  // item that was not found.
  int old = static_cast<int>(it.flags & kMfChecked);
  it.flags = (it.flags & ~kMfChecked) | (flags & kMfChecked);
  WindowTable::Get().Touch();
  return old;
}

int TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) {
  if (!FindMenu(menu) || MenuIsOpen()) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  auto state = std::make_shared<OpenMenu>();
  state->owner = owner;
  state->levels.push_back({menu, FirstSelectable(ItemsOf(menu)), Point{x, y}, flags});
  openMenu = state;
  WindowTable::Get().Touch();
  OnTopLevelChanged();
  RunModalLoop([&] { return state->finished || (owner && !IsWindow(owner)); });
  int chosen = state->finished ? state->chosen : 0;
  if (openMenu == state) openMenu.reset();
  WindowTable::Get().Touch();
  OnTopLevelChanged();
  if (flags & kTpmReturnCmd) return chosen;
  if (chosen != 0 && owner) PostMessage(owner, kWmCommand, MakeParam(static_cast<uint32_t>(chosen), 0), 0);
  return chosen != 0 ? 1 : 0;
}

}  // namespace handset

namespace handset {

AcceleratorHandle LoadAccelerators(ModuleHandle instance, int id) {
  const AcceleratorTemplate* t = FindAccelerators(instance, id);
  if (t == nullptr) SetLastError(kErrorInvalidParameter);
  // The handle is the address of the template itself, so no separate object is created for it.
  return reinterpret_cast<AcceleratorHandle>(const_cast<AcceleratorTemplate*>(t));
}

bool TranslateAccelerator(WindowHandle window, AcceleratorHandle table, const Message& message) {
  const auto* t = reinterpret_cast<const AcceleratorTemplate*>(table);
  // While a menu is open the keys are meant for it, so no accelerator fires.
  if (t == nullptr || window == nullptr || windows::MenuIsOpen()) return false;
  // Keys arrive in two forms: input keys that carry no window yet, and key-down messages already
  // addressed to one. Only the first form needs the active window check below.
  bool keypad = message.window == nullptr && message.message == windows::kInputKey;
  if (!keypad && message.message != kWmKeyDown) return false;
  // Keys meant for another program's window, or for a box over this one, stay keys.
  if (keypad && windows::TopLevelOf(GetActiveWindow()) != windows::TopLevelOf(window)) return false;
  for (const AcceleratorEntry& e : t->entries) {
    if (e.key != static_cast<uint32_t>(message.wParam)) continue;
    // The command is sent, not posted, so it has been handled before this returns. The 1 tells it
    // apart from a menu command, which carries 0. The first matching entry wins.
    SendMessage(window, kWmCommand, MakeParam(static_cast<uint32_t>(e.command), 1), 0);
    return true;
  }
  return false;
}

}  // namespace handset
