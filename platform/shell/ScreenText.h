// The foreground screen as text: what `handset screen` prints.
#pragma once
#include <string>

#include "handset/Json.h"

namespace handset::shell {

// `state` is the shell's screen state (see ShellServer::State): the title bar, the
// foreground window, its program's open menu, the bubbles.
std::string ScreenText(const JsonValue& state);

}  // namespace handset::shell
