// The tray icons and notification bubbles the programs show through the shell, and their
// rules: one icon per window and number, one bubble per program, class and number, a
// bubble that expires, a tap on an icon or on a bubble's button.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BubbleHtml.h"
#include "handset/Json.h"
#include "handset/Process.h"
#include "handset/internal/protocol/ShellProtocol.h"

namespace handset::shell {

class TrayAndBubbles {
 public:
  using Clock = std::chrono::steady_clock;

  struct TrayIcon {
    ProcessId pid = 0;
    std::string handle;
    uint32_t id = 0;
    uint32_t callback = 0;
    JsonValue icon;
    std::string tip;
  };
  struct Bubble {
    ProcessId pid = 0;
    std::string clsid;
    uint32_t id = 0;
    std::string sink;
    std::string title;
    std::string html;
    std::vector<BubbleButton> buttons;
    std::optional<Clock::time_point> expires;  // none: shown until removed
  };
  // A window message that a tap sends to a program's window.
  struct Command {
    std::string handle;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
  };

  // Adds ("add": the window and number must be new), changes or removes ("modify",
  // "delete": they must exist) an icon of program `pid`.
  bool Tray(ProcessId pid, const protocol::shell::Tray& request);
  // Shows a bubble, replacing the program's bubble of the same class and number.
  void Notify(ProcessId pid, const protocol::shell::Notify& request, Clock::time_point now);
  // False when the program has no bubble of that class and number.
  bool Unnotify(ProcessId pid, const std::string& clsid, uint32_t id);
  // A program that ended takes its icons and bubbles with it.
  void RemoveProgram(ProcessId pid);
  void Expire(Clock::time_point now);

  // A tap on "tray:N" (the icon N sends its callback message) or on a bubble button's
  // label or "cmd:N" (the newest such bubble closes and sends the command to its sink).
  // Nullopt when the text names neither.
  std::optional<Command> Tap(const std::string& text);

  const std::vector<TrayIcon>& Icons() const { return tray_; }
  const std::vector<Bubble>& Bubbles() const { return bubbles_; }
  // The tray and the bubbles as the screen's state lists them.
  JsonValue TrayState() const;
  JsonValue BubbleState() const;

 private:
  std::vector<TrayIcon> tray_;
  std::vector<Bubble> bubbles_;
};

}  // namespace handset::shell
