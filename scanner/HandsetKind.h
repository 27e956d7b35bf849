// What kind of handset the scanner runs on: its platform type and its screen class.
#pragma once
#include <string_view>

#include "handset/Device.h"

constexpr int kPlatformSmartphone = 1;
constexpr int kPlatformPalmPc = 2;
constexpr int kPlatformPocketPc = 3;
constexpr int kPlatformOtherKind = 4;

// 1 "SmartPhone", 2 "Palm PC2", 3 "PocketPC" (compared without regard to case), 4 for
// anything else, and 4 unless the system reports itself as the handset's and the
// platform-type query succeeds.
int PlatformTypeOf(const handset::OsVersion& version, const char16_t* platformText);
int DetectPlatformType();

// 1 for 176 x 220 pixels, 2 for 240 x 320, 3 for 480 x 640, 1 for any other size.
int ScreenClassOf(handset::ScreenSize screen);

// Only the update applier's exact command line "-UGOK" asks for the update notice.
bool IsUpdateRestart(std::u16string_view commandLine);
