// handset tap: chooses what shows a text on the screen: a menu item, a message box's
// button, a soft key, a list or tree row, a button, a bubble's button, or "tray:N".
#include <cstdio>

#include "Command.h"
#include "ShellClient.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Tap(const Invocation& inv) {
  if (inv.args.size() != 1) {
    ShowUsage("tap");
    return 2;
  }
  protocol::shell::Input request;
  request.tap = Utf8ToUtf16(inv.args[0]);
  auto reply = AskShell("tap", request, 60);
  if (!reply) return 1;
  if (!reply->matched.value_or(false)) {
    std::fprintf(stderr, "handset tap: nothing on the screen shows '%s'\n", TerminalText(Utf8ToUtf16(inv.args[0])).c_str());
    return 1;
  }
  return 0;
}

const Command tapCommand("tap", "TEXT", "Chooses the row, menu item or button that shows TEXT.", Tap);

}  // namespace
}  // namespace handset::cli
