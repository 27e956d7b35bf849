// What a program asks about the handset it runs on: the operating system's version, the
// screen's size and the platform's type. Outside a device the default settings answer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace handset {

struct ScreenSize {
  int width;
  int height;
};

struct OsVersion {
  uint32_t platformId;  // 3 on the handset's operating system
  uint32_t major;
  uint32_t minor;
  uint32_t build;
};
constexpr uint32_t kPlatformWinCE = 3;
constexpr uint32_t kPlatformOther = 2;

// The platform-type query copies the text into buf (cap units, terminated); false when
// it does not fit.
bool QueryPlatformType(char16_t* buf, size_t cap);
std::u16string PlatformTypeText();
OsVersion GetOsVersion();
ScreenSize GetScreenSize();

}  // namespace handset

#pragma GCC visibility pop
