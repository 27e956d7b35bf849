// Every top-level window of every process of the device, as the programs publish them,
// with the processes in front-to-back order.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "handset/Json.h"
#include "handset/Process.h"

namespace handset::shell {

struct ProgramScreen {
  ProcessId pid = 0;
  std::u16string name;
  JsonValue screen;     // the program's last publication
  std::string active;   // its active window then, empty for none
};

struct FoundWindow {
  std::string handle;
  ProcessId pid;
  JsonValue rect;
};

class WindowRegistry {
 public:
  // Takes a program's publication. A program whose active window changed comes to the
  // front; one that shows nothing goes to the back.
  void Publish(ProcessId pid, const std::u16string& name, JsonValue screen);
  void Remove(ProcessId pid);
  // Processes that take no part in the foreground (the shell's own bars).
  void SetBackground(ProcessId pid) { background_ = pid; }

  // The program that takes the input: the one with an open menu, else the frontmost
  // program that shows a window; when every program was sent behind, the frontmost of
  // those.
  const ProgramScreen* ForegroundProgram() const;
  // The window in front and its program: the foreground program's, or, when that one
  // shows only a menu (a tray icon's), the window of the program in front of the others,
  // which the menu opens over.
  const JsonValue* ForegroundWindow() const;
  const ProgramScreen* WindowProgram() const;
  // The window in front of the programs other than `pid` (what shows behind its box).
  const JsonValue* WindowBehind(ProcessId pid) const;
  // A top-level window by class (without regard to case) and title (exactly); either
  // may be empty for any. Hidden windows count too.
  std::optional<FoundWindow> Find(std::u16string_view className, std::u16string_view title) const;
  // The process that owns a window handle, 0 when no published window has it.
  ProcessId OwnerOf(const std::string& handle) const;
  void ToFront(ProcessId pid);
  const ProgramScreen* Program(ProcessId pid) const {
    auto it = programs_.find(pid);
    return it == programs_.end() ? nullptr : &it->second;
  }

 private:
  static const JsonValue* Shown(const JsonValue& screen, bool minimizedToo = false);
  // The frontmost program that shows a window (the minimised ones last).
  const ProgramScreen* FrontShowing(ProcessId except = 0) const;
  std::map<ProcessId, ProgramScreen> programs_;
  std::vector<ProcessId> order_;  // front first
  ProcessId background_ = 0;
};

}  // namespace handset::shell
