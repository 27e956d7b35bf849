// The process's table of window objects: handles, lookups, the change count the shell
// connection republishes on, and the fields of a window (text, longs, enabled state).
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {
namespace windows {

// Owns the window objects, keyed by handle, and gives access to their fields. Lookups go through
// Object, which turns away handles of other processes before asking the table. The table and its
// callers share ownership of an object, so one removed from the table lives on while somebody
// holds it. Text is read and set by messages to the window's procedure, whereas styles, longs and
// properties are changed directly under the lock. The lock is recursive, so a holder may call the
// table's methods.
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
  // The process id fills the upper 32 bits and a running number the lower: process 7 and number 3
  // give 0x0000000700000003. Numbering starts at 1, so the first handle is not null even for a
  // process id of 0. Pointers must be 64 bits wide to carry both halves.
  uint64_t raw = (static_cast<uint64_t>(CurrentProcessId()) << 32) | nextId_++;
  object->handle = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(raw));
  windows_[raw] = std::move(object);
  ++generation_;
  // Built from `raw` again because `object` was moved into the table and is now empty.
  return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(raw));
}

void WindowTable::Remove(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  windows_.erase(RawHandle(handle));
  ++generation_;
}

std::vector<std::shared_ptr<WindowObject>> WindowTable::All() {
  std::lock_guard lock(mutex_);
  // A snapshot in no particular order. The caller can walk it while windows are added or removed,
  // but must expect some of them to be on their way out.
  std::vector<std::shared_ptr<WindowObject>> all;
  for (auto& [raw, o] : windows_) all.push_back(o);
  return all;
}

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

// Null for a null handle, another process's handle and a window already removed. The lock is not
// held on return, so callers take it themselves to change fields.
std::shared_ptr<WindowObject> Object(WindowHandle handle) {
  if (!IsLocalHandle(handle)) return nullptr;
  return WindowTable::Get().Find(handle);
}


WindowHandle TopLevelOf(WindowHandle window) {
  WindowHandle w = window;
  for (;;) {
    auto o = Object(w);
    if (!o) return nullptr;
    // Climbs by parent and not by owner, so an owned dialog is its own top-level window. A broken
    // chain gives null.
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

}  // namespace windows

using namespace windows;

bool IsWindow(WindowHandle window) {
  auto o = Object(window);
  // A window under destruction is no longer a window here, although Object still finds it, which
  // lets its procedure work during kWmDestroy.
  return o && !o->destroying;
}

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
  // Equal values mean a real change: disabled before and enabling now are both true, enabled
  // before and disabling now are both false. Otherwise no message is sent.
  if (wasDisabled == enable) CallProcedure(window, kWmEnable, enable ? 1 : 0, 0);
  WindowTable::Get().Touch();
  // The result is the earlier state, not success; false is also the answer for a window that does
  // not exist.
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
  auto o = Object(window);
  return o && !(o->style & kWsDisabled);
}

bool SetWindowText(WindowHandle window, std::u16string_view text) {
  // A view need not end in a zero, but the message carries a bare pointer, so a terminated copy is
  // made. It lives only until the call returns.
  std::u16string t(text);
  return SendMessage(window, kWmSetText, 0, reinterpret_cast<intptr_t>(t.c_str())) != 0;
}

int GetWindowText(WindowHandle window, char16_t* buffer, int cap) {
  if (buffer == nullptr || cap <= 0) return 0;
  // Leaves an empty string behind if the procedure writes nothing.
  buffer[0] = 0;
  return static_cast<int>(SendMessage(window, kWmGetText, static_cast<uintptr_t>(cap), reinterpret_cast<intptr_t>(buffer)));
}

std::u16string GetWindowText(WindowHandle window) {
  int length = GetWindowTextLength(window);
  // One extra character makes room for the terminator: a length of 5 gives a buffer and a limit of
  // 6. The string is then cut to the count actually copied, with a negative count taken as 0.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int got = GetWindowText(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

int GetWindowTextLength(WindowHandle window) { return static_cast<int>(SendMessage(window, kWmGetTextLength)); }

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
    case kDwlMsgResult: return o->isDialog ? o->dialogMsgResult : 0;
    case kDwlUser: return o->isDialog ? o->dialogUser : 0;
  }
  return 0;
}

bool SetProp(WindowHandle window, std::u16string_view name, intptr_t value) {
  auto o = Object(window);
  if (!o || name.empty()) return false;
  std::lock_guard lock(WindowTable::Get().Lock());
  // The upper-case key means that setting the same name in another case overwrites the value. A
  // stored 0 looks the same to GetProp as a missing name.
  o->properties[ToUpper(name)] = value;
  return true;
}

intptr_t GetProp(WindowHandle window, std::u16string_view name) {
  auto o = Object(window);
  if (!o) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = o->properties.find(ToUpper(name));
  return it == o->properties.end() ? 0 : it->second;
}

intptr_t RemoveProp(WindowHandle window, std::u16string_view name) {
  auto o = Object(window);
  if (!o) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  auto it = o->properties.find(ToUpper(name));
  if (it == o->properties.end()) return 0;
  intptr_t value = it->second;
  o->properties.erase(it);
  return value;
}

intptr_t SetWindowLong(WindowHandle window, int field, intptr_t value) {
  auto o = Object(window);
  if (!o) return 0;
  std::lock_guard lock(WindowTable::Get().Lock());
  intptr_t old = 0;
  // Each case saves the old value before overwriting it; with kGwlWndProc that lets a replacement
  // procedure call the earlier one. Styles are replaced whole and no message is sent, so setting
  // the visible bit here does not do what ShowWindow does.
  switch (field) {
    case kGwlStyle: old = static_cast<intptr_t>(o->style); o->style = static_cast<uint32_t>(value); break;
    case kGwlExStyle: old = static_cast<intptr_t>(o->exStyle); o->exStyle = static_cast<uint32_t>(value); break;
    case kGwlId: old = o->id; o->id = static_cast<int>(value); break;
    case kGwlUserData: old = o->userData; o->userData = value; break;
    case kGwlWndProc:
      old = reinterpret_cast<intptr_t>(o->procedure);
      o->procedure = reinterpret_cast<WindowProcedure>(value);
      break;
    case kDwlMsgResult: old = o->dialogMsgResult; o->dialogMsgResult = value; break;
    case kDwlUser: old = o->dialogUser; o->dialogUser = value; break;
  }
  WindowTable::Get().Touch();
  return old;
}

}  // namespace handset
