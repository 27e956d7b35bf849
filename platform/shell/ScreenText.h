// The foreground screen as text: what `handset screen` prints.
#pragma once
#include <string>

#include "handset/Json.h"

namespace handset::shell {

// `state` is the shell's screen state (see ShellServer::State): the title bar, the
// foreground window, its program's open menu, the bubbles. With `rects`, each control,
// list row, tree item, menu item, bubble button and soft key is followed by where it lies
// on the screen, as "@left,top,width,height" (what `handset tap --at` takes a point of).
std::string ScreenText(const JsonValue& state, bool rects = false);

}  // namespace handset::shell
