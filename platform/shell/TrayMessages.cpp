// The programs' tray icons and notification bubbles, and the taps on them.
#include "ShellServer.h"
#include "handset/Text.h"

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

bool ShellServer::ShellTap(const std::u16string& text) {
  auto command = tray_.Tap(Utf16ToUtf8(text));
  // False tells the caller that nothing was posted.
  if (!command) return false;
  PostToProgram(command->handle, command->message, command->wParam, command->lParam);
  return true;
}

}  // namespace handset::shell
