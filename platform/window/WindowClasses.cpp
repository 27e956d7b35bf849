// Window classes: the registered classes of this process and the built-in control classes.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

namespace {

// Keeps a process-wide map from upper-cased class name to class description, so names match in
// either case while lookups return the spelling used at registration. RegisterClass fills the map
// and FindClass copies entries out, both under the window table's lock. A name that is already
// taken is refused, so an earlier registration is not replaced.
struct ClassEntry {
  std::u16string name;
  WindowClass windowClass;
};

std::map<std::u16string, ClassEntry>& Classes() {
  static auto* classes = new std::map<std::u16string, ClassEntry>();
  return *classes;
}

}  // namespace

void EnsureBuiltInClasses() {
  static std::once_flag once;
  // A thread that arrives during the first run waits for it to finish. The three functions must
  // not call back into this one, since call_once would deadlock on its own flag.
  std::call_once(once, [] {
    RegisterControlClasses();
    RegisterDialogClass();
    RegisterMenuClasses();
  });
}

bool FindClass(std::u16string_view className, std::u16string* name, WindowClass* windowClass) {
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = Classes().find(ToUpper(className));
  if (it == Classes().end()) return false;
  *name = it->second.name;
  *windowClass = it->second.windowClass;
  return true;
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
  if (Classes().count(key)) {
    SetLastError(kErrorAlreadyExists);
    return false;
  }
  ClassEntry entry{std::u16string(windowClass.className), windowClass};
  Classes()[key] = std::move(entry);
  auto& stored = Classes()[key];
  // Set only once the entry is in its final place in the map, so the class's name is taken from
  // the stored string and not from the caller's.
  stored.windowClass.className = stored.name;
  return true;
}

std::u16string GetClassName(WindowHandle window) {
  auto o = Object(window);
  return o ? o->className : std::u16string();
}

}  // namespace handset
