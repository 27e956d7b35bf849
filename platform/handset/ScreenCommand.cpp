// handset screen: prints the foreground screen as text (with --rects, with where each part
// lies on the screen; with --json, as the shell describes it).
#include <cstdio>
#include <cstring>

#include "Command.h"
#include "ShellClient.h"

namespace handset::cli {

namespace {

int Screen(const Invocation& inv) {
  bool json = inv.args.size() == 1 && inv.args[0] == "--json";
  bool rects = inv.args.size() == 1 && inv.args[0] == "--rects";
  if (!inv.args.empty() && !json && !rects) {
    UsageError("screen", "takes --json, --rects or nothing, not '" + inv.args[0] + "'");
    return 2;
  }
  protocol::shell::Screen request;
  if (rects) request.rects = true;
  auto reply = AskShell("screen", request);
  if (!reply) return 1;
  if (json) std::printf("%s\n", reply->state.Serialize().c_str());
  else std::fputs(reply->text.c_str(), stdout);
  return 0;
}

const Command screenCommand(
    "screen", "[--json | --rects]", "Prints the foreground screen as text, or as JSON.", Screen,
    "--rects adds where each control, list row, tree item, menu item and soft key lies on the\n"
    "screen, as @LEFT,TOP,WIDTH,HEIGHT ('handset tap --at X,Y' taps a point of it). In the JSON a\n"
    "window's \"rect\" is on the screen, its controls' are from the window's top left corner.");

}  // namespace
}  // namespace handset::cli
