// handset key: presses keys of the keypad, one after the other, each handled before the next.
#include <cstdio>

#include "Command.h"
#include "ShellClient.h"

namespace handset::cli {

namespace {

int Key(const Invocation& inv) {
  if (inv.args.empty()) {
    ShowUsage("key");
    return 2;
  }
  protocol::shell::Input request;
  request.keys.assign(inv.args.begin(), inv.args.end());
  auto reply = AskShell("key", request, 60);
  if (!reply) return 1;
  if (!reply->ok) {
    std::fprintf(stderr, "handset key: %s\n", reply->error.value_or("").c_str());
    return 2;
  }
  return 0;
}

const Command keyCommand("key", "KEY...", "Presses keys of the keypad, one after the other.", Key,
                         "KEY is F1, F2 (the soft keys), up, down, left, right, action, back, 0 to 9, * or #.");

}  // namespace
}  // namespace handset::cli
