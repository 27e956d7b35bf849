// The handset kind the suite's programs and the service run on, from the platform-type text.
#pragma once
#include "handset/DeviceInfo.h"

constexpr int kPlatformSmartphone = 1;
constexpr int kPlatformPalmPc = 2;
constexpr int kPlatformPocketPc = 3;
constexpr int kPlatformOtherKind = 4;

// 1 "SmartPhone", 2 "Palm PC2", 3 "PocketPC" (compared without regard to case), 4 for
// anything else, and 4 unless the system reports itself as the handset's and the
// platform-type query succeeds.
int PlatformTypeOf(const handset::OsVersion& version, const char16_t* platformText);
int DetectPlatformType();

// The screen's kind, which picks a program's pictures: 1 for 176 x 220, 2 for 240 x 320,
// 3 for 480 x 640, 0 for any other size.
int ScreenKindOf(handset::ScreenSize screen);
