// handset tap: chooses what shows a text on the screen (a menu item, a message box's
// button, a soft key, a list or tree row, a button, a bubble's button, or "tray:N"), or
// taps a point of the screen as the touch screen does.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "Command.h"
#include "ShellClient.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

// "X,Y" as two numbers.
std::optional<std::pair<long long, long long>> ParsePoint(const std::string& text) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  long long x = 0, y = 0;
  auto [xe, xc] = std::from_chars(text.data(), text.data() + comma, x);
  auto [ye, yc] = std::from_chars(text.data() + comma + 1, text.data() + text.size(), y);
  if (xc != std::errc() || yc != std::errc() || xe != text.data() + comma || ye != text.data() + text.size())
    return std::nullopt;
  return std::make_pair(x, y);
}

int Tap(const Invocation& inv) {
  std::optional<std::string> at;
  if (inv.args.size() == 1 && inv.args[0].rfind("--at=", 0) == 0) {
    at = inv.args[0].substr(5);
  } else if (inv.args.size() == 2 && inv.args[0] == "--at") {
    at = inv.args[1];
  } else if (inv.args.size() != 1) {
    ShowUsage("tap");
    return 2;
  }
  protocol::shell::Input request;
  if (at) {
    auto point = ParsePoint(*at);
    if (!point) return UsageError("tap", "--at takes a point of the screen as X,Y (such as 120,150), not '" + *at + "'");
    request.touch = "tap";
    request.x = point->first;
    request.y = point->second;
  } else {
    request.tap = Utf8ToUtf16(inv.args[0]);
  }
  auto reply = AskShell("tap", request, 60);
  if (!reply) return 1;
  if (!reply->ok && reply->error) {
    std::fprintf(stderr, "handset tap: %s\n", reply->error->c_str());
    return 2;
  }
  if (!reply->matched.value_or(false)) {
    if (at) std::fprintf(stderr, "handset tap: nothing on the screen at %s takes a tap\n", at->c_str());
    else std::fprintf(stderr, "handset tap: nothing on the screen shows '%s'\n", TerminalText(Utf8ToUtf16(inv.args[0])).c_str());
    return 1;
  }
  return 0;
}

const Command tapCommand("tap", "TEXT\n--at X,Y",
                         "Chooses the row, menu item or button that shows TEXT, or taps the point X,Y of the screen.",
                         Tap,
                         "A point is in pixels from the screen's top left corner, as the touch screen takes it: the\n"
                         "window system finds the window, control and part of it there ('handset screen --rects'\n"
                         "says where each lies).");

}  // namespace
}  // namespace handset::cli
