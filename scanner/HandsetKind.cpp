// Screen detection and the update restart at start-up.
#include "HandsetKind.h"

int ScreenClassOf(handset::ScreenSize screen) {
  const int kind = ScreenKindOf(screen);
  return kind == 0 ? 1 : kind;
}

bool IsUpdateRestart(std::u16string_view commandLine) {
  return commandLine == u"-UGOK";
}
