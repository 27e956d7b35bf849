// Screen detection and the update restart at start-up.
#include "HandsetKind.h"

int ScreenClassOf(handset::ScreenSize screen) {
  if (screen.width == 240 && screen.height == 320) return 2;
  if (screen.width == 480 && screen.height == 640) return 3;
  return 1;
}

bool IsUpdateRestart(std::u16string_view commandLine) {
  return commandLine == u"-UGOK";
}
