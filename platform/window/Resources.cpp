// The registered resource tables of the modules of this process and their lookups.
#include "handset/Resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "WindowSystem.h"
#include "handset/Process.h"
#include "handset/Text.h"
#include "handset/internal/HostPaths.h"

namespace handset {

namespace {

// Keeps one process-wide list of resource tables and answers lookups in it by numeric id. Each
// typed finder passes Find a pointer to the ResourceTable member to search, so one loop serves
// dialogs, menus, bars, pictures, accelerators and strings. The list stores table pointers and
// Find returns the address of an item inside a table, so a table must outlive both its
// registration and the use of what was found in it.
struct Registered {
  ModuleHandle module;
  const ResourceTable* table;
};

std::mutex lock;
// Built on first use, so tables can be registered during static initialisation, and never
// destroyed.
std::vector<Registered>& Tables() {
  static auto* tables = new std::vector<Registered>();
  return *tables;
}

// The module's own tables first, then every table in registration order.
template <typename T, typename Member>
const T* Find(ModuleHandle instance, int id, Member member) {
  std::lock_guard guard(lock);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& r : Tables()) {
      // A null instance matches nothing in the first pass, which leaves the search to the second.
      // With duplicate ids the first match wins.
      if (pass == 0 && (instance == nullptr || r.module != instance)) continue;
      for (const T& item : r.table->*member)
        if (item.id == id) return &item;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterResources(ModuleHandle module, const ResourceTable* table) {
  // Find follows each stored pointer unchecked, so null must not enter the list.
  if (table == nullptr) return;
  std::lock_guard guard(lock);
  Tables().push_back({module, table});
}

void UnregisterResources(const ResourceTable* table) {
  std::lock_guard guard(lock);
  auto& t = Tables();
  // Drops every entry for this table, even if it was registered more than once.
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Registered& r) { return r.table == table; }), t.end());
}

const DialogTemplate* FindDialogTemplate(ModuleHandle instance, int id) {
  return Find<DialogTemplate>(instance, id, &ResourceTable::dialogs);
}
const MenuTemplate* FindMenuTemplate(ModuleHandle instance, int id) {
  return Find<MenuTemplate>(instance, id, &ResourceTable::menus);
}
const SoftKeyBarTemplate* FindSoftKeyBarTemplate(ModuleHandle instance, int id) {
  return Find<SoftKeyBarTemplate>(instance, id, &ResourceTable::bars);
}
const PictureResource* FindPicture(ModuleHandle instance, int id) {
  return Find<PictureResource>(instance, id, &ResourceTable::pictures);
}

const AcceleratorTemplate* FindAccelerators(ModuleHandle instance, int id) {
  return Find<AcceleratorTemplate>(instance, id, &ResourceTable::accelerators);
}

namespace windows {

std::u16string ModuleOfResource(const void* resource) {
  Dl_info info{};
  // dladdr finds the loaded module whose image contains the address, so this works for resources
  // that are static data.
  if (resource == nullptr || dladdr(resource, &info) == 0 || info.dli_fname == nullptr) return {};
  auto device = DevicePathOf(info.dli_fname);
  // The program's own pictures are found beside it without naming it.
  if (!device || EqualsNoCase(*device, GetModuleFileName())) return {};
  return *device;
}

}  // namespace windows

int LoadString(ModuleHandle instance, int id, char16_t* buffer, int cap) {
  const StringResource* s = Find<StringResource>(instance, id, &ResourceTable::strings);
  // Checked before the cast below, where a negative capacity would become a huge size.
  if (buffer == nullptr || cap <= 0) return 0;
  // Leaves an empty string when the id is unknown.
  buffer[0] = 0;
  if (s == nullptr) return 0;
  StrCopy(buffer, static_cast<size_t>(cap), s->text);
  return static_cast<int>(StrLen(buffer));
}

std::u16string LoadString(ModuleHandle instance, int id) {
  const StringResource* s = Find<StringResource>(instance, id, &ResourceTable::strings);
  return s ? std::u16string(s->text) : std::u16string();
}

}  // namespace handset
