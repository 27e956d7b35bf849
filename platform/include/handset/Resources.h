// A program's resources as C++ tables: dialog templates, menus, soft-key bars, strings,
// pictures and icons. A module registers its tables once (a static ResourceTable does it
// at load time); lookups prefer the tables of the module named by `instance` and
// otherwise take the first registered table that has the identifier.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "handset/Program.h"

#pragma GCC visibility push(default)

namespace handset {

// One control of a dialog template. Coordinates are pixels of the dialog's client area.
struct DialogItemTemplate {
  std::u16string_view className;
  std::u16string_view text;
  int id;
  uint32_t style;
  int x, y, width, height;
  uint32_t exStyle = 0;
};
struct DialogTemplate {
  int id;
  std::u16string_view title;
  uint32_t style;
  int x, y, width, height;
  std::span<const DialogItemTemplate> items;
};

// Menu items: a plain item with a command, a separator, or a popup whose items follow
// up to its kMenuEnd.
enum class MenuEntryKind : uint8_t { kItem, kSeparator, kPopup, kEnd };
struct MenuEntry {
  MenuEntryKind kind;
  int id = 0;
  std::u16string_view text = {};
};
inline constexpr MenuEntry MenuItem(int id, std::u16string_view text) { return {MenuEntryKind::kItem, id, text}; }
inline constexpr MenuEntry MenuSeparator() { return {MenuEntryKind::kSeparator, 0, {}}; }
inline constexpr MenuEntry MenuPopup(std::u16string_view text, int id = 0) { return {MenuEntryKind::kPopup, id, text}; }
inline constexpr MenuEntry MenuEnd() { return {MenuEntryKind::kEnd, 0, {}}; }
struct MenuTemplate {
  int id;
  std::span<const MenuEntry> entries;  // the top level: usually popups
};

// A soft-key bar resource: its buttons, left to right. A button either sends its command
// or opens the popup of menu `menuId` at `popupIndex`.
constexpr int kNoPopup = -1;
struct SoftKeyButtonTemplate {
  int command;
  std::u16string_view label;
  int popupIndex = kNoPopup;
};
struct SoftKeyBarTemplate {
  int id;
  int menuId;  // the menu whose popups the buttons open; 0 for none
  std::span<const SoftKeyButtonTemplate> buttons;
};

struct StringResource {
  int id;
  std::u16string_view text;
};
// A picture: an image file shipped beside the program (a file name relative to its
// folder) and its size in pixels.
struct PictureResource {
  int id;
  std::u16string_view file;
  int width;
  int height;
};

// An accelerator table: keys that become commands of the window the loop names.
struct AcceleratorEntry {
  uint32_t key;  // a virtual key of the keypad
  int command;
};
struct AcceleratorTemplate {
  int id;
  std::span<const AcceleratorEntry> entries;
};

struct ResourceTable {
  std::span<const DialogTemplate> dialogs = {};
  std::span<const MenuTemplate> menus = {};
  std::span<const SoftKeyBarTemplate> bars = {};
  std::span<const StringResource> strings = {};
  std::span<const PictureResource> pictures = {};  // bitmaps and icons alike
  std::span<const AcceleratorTemplate> accelerators = {};
};

// Registers `table` (which must outlive the process or be unregistered) for `module`.
// `module` may be null: the tables then count as the program's own.
void RegisterResources(ModuleHandle module, const ResourceTable* table);
void UnregisterResources(const ResourceTable* table);

// A static object that registers a module's tables while the module is loaded.
class ResourceRegistration {
 public:
  ResourceRegistration(ModuleHandle module, const ResourceTable* table) : table_(table) {
    RegisterResources(module, table);
  }
  ~ResourceRegistration() { UnregisterResources(table_); }

 private:
  const ResourceTable* table_;
};

const DialogTemplate* FindDialogTemplate(ModuleHandle instance, int id);
const MenuTemplate* FindMenuTemplate(ModuleHandle instance, int id);
const SoftKeyBarTemplate* FindSoftKeyBarTemplate(ModuleHandle instance, int id);
const PictureResource* FindPicture(ModuleHandle instance, int id);
const AcceleratorTemplate* FindAccelerators(ModuleHandle instance, int id);
// Copies the string resource into buffer (cap units, terminated); its length, 0 when
// there is none.
int LoadString(ModuleHandle instance, int id, char16_t* buffer, int cap);
std::u16string LoadString(ModuleHandle instance, int id);

}  // namespace handset

#pragma GCC visibility pop
