// handset screen: prints the foreground screen as text (or, with --json, as the shell
// describes it).
#include <cstdio>
#include <cstring>

#include "Command.h"
#include "ShellClient.h"

namespace handset::cli {

namespace {

int Screen(const Invocation& inv) {
  bool json = inv.args.size() == 1 && inv.args[0] == "--json";
  if (!inv.args.empty() && !json) {
    UsageError("screen", "takes --json or nothing, not '" + inv.args[0] + "'");
    return 2;
  }
  auto reply = AskShell("screen", protocol::shell::Screen{});
  if (!reply) return 1;
  if (json) std::printf("%s\n", reply->state.Serialize().c_str());
  else std::fputs(reply->text.c_str(), stdout);
  return 0;
}

const Command screenCommand("screen", "[--json]", "Prints the foreground screen as text, or as JSON.", Screen);

}  // namespace
}  // namespace handset::cli
