// Soft-key bars: created from bar resources for a top-level window, their buttons'
// texts and popup menus, the key overrides, and the soft keys' presses.
#include <set>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Resources.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

namespace {

// Runs the soft-key bar as a window whose BarData holds the keys. CreateSoftKeyBar fills the
// BarData from a menu or a bar template, attaches it to a new window and links that window from
// its owner; BarProcedure then changes and reports keys by command, and unlinks the bar when it is
// destroyed. Presses pass through SoftKeyPress, which opens the key's popup or posts its command
// to the top-level window. A press index counts only the keys that are not hidden, while
// kTbGetButtonInfo returns a position among all keys.
constexpr std::u16string_view kBarClass = u"SoftKeyBar";

struct SoftKey {
  int command = 0;
  std::u16string text;
  // Taken from the bar's loaded menu and never destroyed on its own; null makes the key send its
  // command.
  MenuHandle popup = nullptr;
  bool enabled = true;
  bool hidden = false;
};

struct BarData : ControlData {
  std::vector<SoftKey> keys;
  MenuHandle menu = nullptr;  // the loaded menu whose popups the keys open
  // Key codes set and cleared by kShcmbmOverrideKey; BarOverridesBack looks for the back key here.
  std::set<uint32_t> overridden;
};

// The first key with the command wins. The pointer leads into the keys vector, so it must not be
// kept across a change to that vector.
SoftKey* KeyOf(BarData& data, int command) {
  for (auto& k : data.keys)
    if (k.command == command) return &k;
  return nullptr;
}

intptr_t BarProcedure(WindowHandle bar, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto data = DataOf<BarData>(bar);
  if (!data) return DefWindowProc(bar, message, wParam, lParam);
  switch (message) {
    case kTbSetButtonInfo: {
      auto* info = reinterpret_cast<const ButtonInfo*>(lParam);
      SoftKey* key = KeyOf(*data, static_cast<int>(wParam));
      if (info == nullptr || key == nullptr) return 0;
      // The mask decides which fields are taken. A null text with kTbifText set clears the label.
      if (info->mask & kTbifText) key->text = info->text ? std::u16string(info->text) : std::u16string();
      // Both flags are replaced together, so a state without kTbstateEnabled disables the key even
      // if the caller only meant to hide it.
      if (info->mask & kTbifState) {
        key->enabled = (info->state & kTbstateEnabled) != 0;
        key->hidden = (info->state & kTbstateHidden) != 0;
      }
      // From here on the key answers to the new command only.
      if (info->mask & kTbifCommand) key->command = info->command;
      WindowTable::Get().Touch();
      return 1;
    }
    case kTbGetButtonInfo: {
      auto* info = reinterpret_cast<ButtonInfo*>(lParam);
      if (info == nullptr) return -1;
      for (size_t i = 0; i < data->keys.size(); ++i) {
        const SoftKey& key = data->keys[i];
        if (key.command != static_cast<int>(wParam)) continue;
        if ((info->mask & kTbifText) && info->text && info->textMax > 0)
          StrCopy(info->text, static_cast<size_t>(info->textMax), key.text);
        info->command = key.command;
        info->state = static_cast<uint8_t>((key.enabled ? kTbstateEnabled : 0) | (key.hidden ? kTbstateHidden : 0));
        // Zero is a valid position, which is why failure is reported as -1.
        return static_cast<intptr_t>(i);
      }
      return -1;
    }
    case kTbButtonCount:
      return static_cast<intptr_t>(data->keys.size());
    case kShcmbmGetSubMenu: {
      SoftKey* key = KeyOf(*data, static_cast<int>(lParam));
      return key ? reinterpret_cast<intptr_t>(key->popup) : 0;
    }
    case kShcmbmGetMenu:
      return reinterpret_cast<intptr_t>(data->menu);
    case kShcmbmOverrideKey: {
      // The low word says which flags to change, the high word their new values. A flag in the
      // mask but not in the value removes the override; one missing from the mask leaves it alone.
      uint32_t mask = LowWord(static_cast<uintptr_t>(lParam));
      uint32_t value = HighWord(static_cast<uintptr_t>(lParam));
      if (mask & kShmbofNoDefault) {
        if (value & kShmbofNoDefault) data->overridden.insert(static_cast<uint32_t>(wParam));
        else data->overridden.erase(static_cast<uint32_t>(wParam));
      }
      return 1;
    }
    case kWmDestroy: {
      if (data->menu) DestroyMenu(data->menu);
      data->menu = nullptr;
      auto self = Object(bar);
      if (self) {
        if (auto owner = Object(self->owner)) {
          std::lock_guard lock(WindowTable::Get().Lock());
          // Compared first so that the owner's link to a different bar would survive.
          if (owner->bar == bar) owner->bar = nullptr;
        }
      }
      return 0;
    }
  }
  return DefWindowProc(bar, message, wParam, lParam);
}

// Gives null for a bar without kWsVisible too, so callers treat a hidden bar as none.
std::shared_ptr<BarData> BarOf(WindowHandle topLevel) {
  auto o = Object(topLevel);
  if (!o || !o->bar) return nullptr;
  auto bar = Object(o->bar);
  if (!bar || !(bar->style & kWsVisible)) return nullptr;
  return std::dynamic_pointer_cast<BarData>(bar->data);
}

}  // namespace

// True means the press was taken, even if nothing came of it; false means there was no visible bar
// to take it.
bool SoftKeyPress(WindowHandle topLevel, int index) {
  auto data = BarOf(topLevel);
  if (!data) return false;
  // Maps press indexes to key positions. With keys A, hidden B and C it holds {0, 2}, so index 1
  // presses C.
  std::vector<size_t> shown;
  for (size_t i = 0; i < data->keys.size(); ++i)
    if (!data->keys[i].hidden) shown.push_back(i);
  if (index < 0 || index >= static_cast<int>(shown.size())) return true;
  // A copy stays valid if the keys change while the popup is being tracked.
  SoftKey key = data->keys[shown[index]];
  if (!key.enabled) return true;
  if (key.popup) {
    ScreenSize screen = GetScreenSize();
    // The first shown key's popup is anchored at the left screen edge, any other at the right,
    // with its bottom on the bar's top edge.
    int x = index == 0 ? 0 : screen.width;
    TrackPopupMenu(key.popup, kTpmBottomAlign | (index == 0 ? kTpmLeftAlign : 0x8), x,
                   screen.height - kSoftKeyBarHeight, topLevel);
  } else {
    // Posted, so the press returns without waiting for the command to be handled.
    PostMessage(topLevel, kWmCommand, MakeParam(static_cast<uint32_t>(key.command), 0), 0);
  }
  return true;
}

bool ShowsSoftKeys(WindowHandle topLevel) {
  auto o = Object(topLevel);
  if (!o) return false;
  // A message box has soft keys of its own and needs no bar.
  if (o->screenKind == ScreenKind::kMessageBox) return true;
  auto data = BarOf(topLevel);
  if (!data) return false;
  for (const SoftKey& key : data->keys)
    if (!key.hidden) return true;
  return false;
}

bool PressSoftKey(WindowHandle topLevel, int index) {
  auto o = Object(topLevel);
  if (!o) return false;
  // A message box's buttons are its soft keys; it answers them as it answers the keys.
  if (o->screenKind == ScreenKind::kMessageBox) {
    return MessageBoxPress(topLevel, index);
  }
  return SoftKeyPress(topLevel, index);
}

bool SoftKeyTap(WindowHandle topLevel, const std::u16string& text) {
  auto data = BarOf(topLevel);
  if (!data) return false;
  // Counts shown keys only, to match the index SoftKeyPress expects. Of two shown keys with the
  // same text the first is pressed.
  int index = 0;
  for (const SoftKey& key : data->keys) {
    if (key.hidden) continue;
    if (key.text == text) return SoftKeyPress(topLevel, index);
    ++index;
  }
  return false;
}

// Takes the bar itself, not its top-level window, and does not ask whether the bar is visible.
bool BarOverridesBack(WindowHandle bar) {
  auto data = DataOf<BarData>(bar);
  return data && data->overridden.count(kVkTBack) > 0;
}

void DescribeSoftKeys(WindowHandle bar, JsonValue& out) {
  // Set before the checks, so a missing or hidden bar is described as an empty array.
  out = JsonValue::Array();
  auto o = Object(bar);
  auto data = DataOf<BarData>(bar);
  if (!o || !data || !(o->style & kWsVisible)) return;
  for (const SoftKey& key : data->keys) {
    if (key.hidden) continue;
    JsonValue k = JsonValue::Object();
    k["text"] = key.text;
    k["command"] = key.command;
    // "popup" and "grayed" are written only when true; a reader must take their absence as false.
    if (key.popup) k["popup"] = true;
    if (!key.enabled) k["grayed"] = true;
    out.Push(std::move(k));
  }
}

}  // namespace windows

using namespace windows;

bool CreateSoftKeyBar(SoftKeyBarInfo* info) {
  EnsureBuiltInClasses();
  static std::once_flag once;
  // The class must exist before CreateWindowWith names it, and is registered once per process.
  std::call_once(once, [] {
    WindowClass c;
    c.procedure = BarProcedure;
    c.className = kBarClass;
    RegisterClass(c);
  });
  if (info == nullptr || info->size < sizeof(SoftKeyBarInfo)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto owner = Object(info->owner);
  if (!owner || owner->parent != nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  auto data = std::make_shared<BarData>();
  if (!(info->flags & kShcmbfEmptyBar)) {
    if (info->flags & kShcmbfHMenu) {
      // Each top-level item of the menu is a key; a popup item opens its popup.
      data->menu = LoadMenu(info->instance, info->barId);
      if (!data->menu) return false;
      int count = GetMenuItemCount(data->menu);
      for (int i = 0; i < count; ++i) {
        MenuItemInfo item;
        GetMenuItemInfo(data->menu, static_cast<uint32_t>(i), kMfByPosition, &item);
        // Fills command, text and popup in declaration order; enabled and hidden keep their
        // defaults. Reordering SoftKey's fields would break this line.
        data->keys.push_back({item.id, item.text, item.popup});
      }
    } else {
      const SoftKeyBarTemplate* t = FindSoftKeyBarTemplate(info->instance, info->barId);
      if (t == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
      }
      if (t->menuId != 0) data->menu = LoadMenu(info->instance, t->menuId);
      for (const auto& b : t->buttons) {
        SoftKey key;
        key.command = b.command;
        key.text = std::u16string(b.label);
        // Without a loaded menu the popup stays null, and the key sends its command instead.
        if (b.popupIndex != kNoPopup && data->menu) key.popup = GetSubMenu(data->menu, b.popupIndex);
        data->keys.push_back(std::move(key));
      }
    }
  }
  // Done only once the new keys are loaded, so a failed load leaves the old bar in place.
  if (owner->bar) DestroyWindow(owner->bar);
  ScreenSize screen = GetScreenSize();
  CreateArgs args;
  args.className = kBarClass;
  args.style = (info->flags & kShcmbfHidden) ? 0 : kWsVisible;
  args.exStyle = kWsExNoActivate;
  args.x = 0;
  args.y = screen.height - kSoftKeyBarHeight;
  args.width = screen.width;
  args.height = kSoftKeyBarHeight;
  args.parent = info->owner;
  args.instance = info->instance;
  WindowHandle bar = CreateWindowWith(args, [&](WindowObject& o) {
    o.screenKind = ScreenKind::kSoftKeyBar;
    o.data = data;
  });
  if (bar == nullptr) {
    // No bar window is left to destroy the menu. If kWmDestroy already did so, it also set the
    // handle to null.
    if (data->menu) DestroyMenu(data->menu);
    return false;
  }
  {
    std::lock_guard lock(WindowTable::Get().Lock());
    owner->bar = bar;
  }
  WindowTable::Get().Touch();
  info->bar = bar;
  return true;
}

WindowHandle GetSoftKeyBar(WindowHandle owner) {
  auto o = Object(owner);
  return o ? o->bar : nullptr;
}

void SendBackToFocusWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowHandle focus = GetFocus();
  // Only a focused edit control gets the backspace character; with another class or no focus
  // nothing is sent.
  if (focus && EqualsNoCase(GetClassName(focus), kEditClass)) SendMessage(focus, kWmChar, kVkBack, 0);
}

}  // namespace handset
