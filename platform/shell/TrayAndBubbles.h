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
#include "handset/Window.h"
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

  // Where the shell's parts of the screen lie on a screen `width` pixels wide: the title
  // bar's clock at its right end, the tray icons right to left before it, a dialog's OK
  // button before them; every bubble near the top of the screen, its buttons at its
  // bottom right.
  static Rect ClockRect(int width);
  static Rect TrayIconRect(size_t index, size_t count, int width);
  static Rect DoneRect(size_t trayCount, int width);
  struct BubbleLayout {
    Rect box;
    std::vector<Rect> buttons;
  };
  static BubbleLayout LayOut(const Bubble& bubble, int width);
  // A tap at a point of the screen on a tray icon (it sends its callback message) or on
  // the newest bubble there (a button closes it and sends its command to its sink;
  // elsewhere on the bubble the tap does nothing). `taken` tells whether the point lay on
  // an icon or a bubble.
  std::optional<Command> TapAt(Point at, int width, bool* taken);
  // Whether a point lies on a bubble or a tray icon.
  bool Covers(Point at, int width) const;

  const std::vector<TrayIcon>& Icons() const { return tray_; }
  const std::vector<Bubble>& Bubbles() const { return bubbles_; }
  // The tray and the bubbles as the screen's state lists them, with where they lie.
  JsonValue TrayState(int width) const;
  JsonValue BubbleState(int width) const;

 private:
  std::vector<TrayIcon> tray_;
  std::vector<Bubble> bubbles_;
};

}  // namespace handset::shell
