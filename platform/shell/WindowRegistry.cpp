// The shell's registry of the device's top-level windows.
#include "WindowRegistry.h"

#include <algorithm>

#include "handset/Text.h"

namespace handset::shell {

// Holds the screen each program last published and an order of programs from front to back, and
// answers which program or window is in front. Publish, ToFront and Remove change the order; the
// queries walk it and use Shown to pick a program's window: the active one if it is visible,
// otherwise the first visible one, with minimised windows counted only on request. The pointers
// returned refer to the stored screens, so they must not be kept past the next Publish or Remove
// for that program.
const JsonValue* WindowRegistry::Shown(const JsonValue& screen, bool minimizedToo) {
  const JsonValue* first = nullptr;
  for (const JsonValue& w : screen["windows"].Items()) {
    if (!w["visible"].AsBool() || (!minimizedToo && w["minimized"].AsBool())) continue;
    if (w["active"].AsBool()) return &w;
    if (first == nullptr) first = &w;
  }
  return first;
}

void WindowRegistry::Publish(ProcessId pid, const std::u16string& name, JsonValue screen) {
  // This has to be read before the next line, whose operator[] creates the entry.
  bool known = programs_.count(pid) > 0;
  ProgramScreen& p = programs_[pid];
  p.pid = pid;
  if (!name.empty()) p.name = name;
  std::string active = screen["active"].AsString();
  p.screen = std::move(screen);
  // Only a change of active window brings a program forward. Publishing "5" twice moves it once;
  // "5", then an empty value, then "5" moves it again.
  bool activated = !active.empty() && (!known || active != p.active);
  p.active = active;
  if (!known) order_.push_back(pid);
  if (activated) {
    ToFront(pid);
  } else if (Shown(p.screen) == nullptr) {
    // A program with no window left to show goes to the back, so it does not come up ahead of
    // others when it shows one later.
    order_.erase(std::remove(order_.begin(), order_.end(), pid), order_.end());
    order_.push_back(pid);
  }
}

void WindowRegistry::Remove(ProcessId pid) {
  programs_.erase(pid);
  order_.erase(std::remove(order_.begin(), order_.end(), pid), order_.end());
}

void WindowRegistry::ToFront(ProcessId pid) {
  order_.erase(std::remove(order_.begin(), order_.end(), pid), order_.end());
  order_.insert(order_.begin(), pid);
}

const ProgramScreen* WindowRegistry::ForegroundProgram() const {
  // An open popup menu is on top of every window, also one opened without a window on
  // the screen (a tray icon's menu).
  for (ProcessId pid : order_) {
    // The order may hold a process that has published no screen, as ToFront inserts whatever it is
    // given.
    auto it = programs_.find(pid);
    if (it != programs_.end() && it->second.screen["menu"].Size() > 0) return &it->second;
  }
  return FrontShowing();
}

const ProgramScreen* WindowRegistry::FrontShowing(ProcessId except) const {
  // A program sent behind the others (minimised) comes back when nothing else shows.
  for (bool minimizedToo : {false, true}) {
    for (ProcessId pid : order_) {
      // An `except` of 0 leaves out no program.
      if (pid == background_ || (except != 0 && pid == except)) continue;
      auto it = programs_.find(pid);
      if (it != programs_.end() && Shown(it->second.screen, minimizedToo) != nullptr) return &it->second;
    }
  }
  return nullptr;
}

const ProgramScreen* WindowRegistry::WindowProgram() const {
  const ProgramScreen* p = ForegroundProgram();
  // A program in front only through its popup menu may have no window; the frontmost program that
  // has one is used instead.
  if (p != nullptr && Shown(p->screen, true) != nullptr) return p;
  return FrontShowing();
}

const JsonValue* WindowRegistry::WindowBehind(ProcessId pid) const {
  const ProgramScreen* p = FrontShowing(pid);
  // FrontShowing may fall back to a program whose windows are all minimised; Shown then gives
  // null, as nothing is visible behind.
  return p ? Shown(p->screen, false) : nullptr;
}

const JsonValue* WindowRegistry::ForegroundWindow() const {
  const ProgramScreen* p = WindowProgram();
  if (p == nullptr) return nullptr;
  const JsonValue* w = Shown(p->screen, false);
  return w ? w : Shown(p->screen, true);
}

std::optional<FoundWindow> WindowRegistry::Find(std::u16string_view className, std::u16string_view title) const {
  // Searching in screen order first makes the frontmost program win when several have a matching
  // window.
  std::vector<ProcessId> all = order_;
  for (const auto& [pid, p] : programs_)
    if (std::find(all.begin(), all.end(), pid) == all.end()) all.push_back(pid);
  for (ProcessId pid : all) {
    auto it = programs_.find(pid);
    if (it == programs_.end()) continue;
    for (const JsonValue& w : it->second.screen["windows"].Items()) {
      // An empty class or title matches any window. Hidden and minimised windows are found too,
      // since neither state is checked.
      if (!className.empty() && !EqualsNoCase(w["class"].AsText(), className)) continue;
      if (!title.empty() && w["title"].AsText() != title) continue;
      return FoundWindow{w["handle"].AsString(), pid, w["rect"]};
    }
  }
  return std::nullopt;
}

ProcessId WindowRegistry::OwnerOf(const std::string& handle) const {
  for (const auto& [pid, p] : programs_)
    for (const JsonValue& w : p.screen["windows"].Items())
      if (w["handle"].AsString() == handle) return pid;
  // 0 means that no published screen lists the handle.
  return 0;
}

}  // namespace handset::shell
