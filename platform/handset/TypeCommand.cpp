// handset type: types text into the focused field of the foreground screen.
#include <cstdio>

#include "Command.h"
#include "ShellClient.h"
#include "handset/Text.h"

namespace handset::cli {

namespace {

int Type(const Invocation& inv) {
  if (inv.args.size() != 1) {
    ShowUsage("type");
    return 2;
  }
  protocol::shell::Input request;
  request.type = Utf8ToUtf16(inv.args[0]);
  auto reply = AskShell("type", request, 60);
  if (!reply) return 1;
  if (!reply->matched.value_or(false)) {
    std::fprintf(stderr, "handset type: no field has the focus\n");
    return 1;
  }
  return 0;
}

const Command typeCommand("type", "TEXT", "Types TEXT into the focused field.", Type);

}  // namespace
}  // namespace handset::cli
