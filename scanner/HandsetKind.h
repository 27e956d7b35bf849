// What kind of handset the scanner runs on: its platform type and its screen class.
#pragma once
#include <string_view>

#include "PlatformType.h"
#include "handset/DeviceInfo.h"

// 1 for 176 x 220 pixels, 2 for 240 x 320, 3 for 480 x 640, 1 for any other size.
int ScreenClassOf(handset::ScreenSize screen);

// Only the update applier's exact command line "-UGOK" asks for the update notice.
bool IsUpdateRestart(std::u16string_view commandLine);
