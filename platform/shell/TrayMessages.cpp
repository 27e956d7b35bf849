// The programs' tray icons and notification bubbles, and the taps on them.
#include "ShellServer.h"
#include "handset/Device.h"
#include "handset/Dialog.h"
#include "handset/Text.h"
#include "handset/internal/WindowInspection.h"

namespace handset::shell {

namespace p = protocol::shell;

// Hands the programs' tray and bubble requests to tray_ under the connection's own pid, and turns
// a tap's text into a window message posted to the program that owns the icon or bubble.
protocol::Ok ShellServer::OnTray(Connection& c, const p::Tray& m) { return {tray_.Tray(c.pid, m)}; }

protocol::Ok ShellServer::OnNotify(Connection& c, const p::Notify& m) {
  tray_.Notify(c.pid, m, Clock::now());
  return {true};
}

protocol::Ok ShellServer::OnUnnotify(Connection& c, const p::Unnotify& m) { return {tray_.Unnotify(c.pid, m.clsid, m.id)}; }

bool ShellServer::ShellTouch(const InputQueue::Step& step) {
  const bool starts = step.touch == "tap" || step.touch == "press";
  if (!starts) {
    // The rest of a drag goes where its press went.
    bool mine = touchOnShell_;
    if (step.touch == "release") touchOnShell_ = false;
    return mine;
  }
  touchOnShell_ = false;
  // An open menu takes every touch: a tap outside it closes it.
  const ProgramScreen* front = registry_.ForegroundProgram();
  if (front && front->screen["menu"].Size() > 0) return false;
  const int width = GetScreenSize().width;
  const Point at{step.x, step.y};
  const bool onTitleBar = at.y >= 0 && at.y < kTitleBarHeight;
  if (step.touch == "press") {
    // A drag on the shell's parts does nothing.
    touchOnShell_ = onTitleBar || tray_.Covers(at, width);
    return touchOnShell_;
  }
  bool taken = false;
  auto command = tray_.TapAt(at, width, &taken);
  // Then the home screen, with the Pocket PC's Start and Start menu over whatever is in front.
  if (!taken && HomeStep(step)) return true;
  if (!taken) {
    if (!onTitleBar) return false;
    // The title bar is the shell's: its OK button closes the dialog in front.
    const JsonValue* w = registry_.ForegroundWindow();
    if (w && (*w)["done"].AsBool() && windows::Contains(TrayAndBubbles::DoneRect(tray_.Icons().size(), width), at))
      command = TrayAndBubbles::Command{(*w)["handle"].AsString(), kWmCommand, static_cast<uintptr_t>(kIdOk), 0};
  }
  if (command) PostToProgram(command->handle, command->message, command->wParam, command->lParam);
  return true;
}

bool ShellServer::ShellTap(const std::u16string& text) {
  auto command = tray_.Tap(Utf16ToUtf8(text));
  // False tells the caller that nothing was posted.
  if (!command) return false;
  PostToProgram(command->handle, command->message, command->wParam, command->lParam);
  return true;
}

}  // namespace handset::shell
