// Platform-type detection and the screen's kind.
#include "PlatformType.h"

#include <iterator>

#include "handset/Text.h"

// Classifies the handset by exact matches. DetectPlatformType gathers the system version and the
// platform text and hands both to PlatformTypeOf, which can also be called with values already at
// hand. ScreenKindOf stands apart and uses the screen's size alone.
int PlatformTypeOf(const handset::OsVersion& version, const char16_t* platformText) {
  if (version.platformId != handset::kPlatformWinCE || platformText == nullptr) {
    return kPlatformOtherKind;
  }
  std::u16string_view text(platformText);
  if (handset::EqualsNoCase(text, u"SmartPhone")) return kPlatformSmartphone;
  if (handset::EqualsNoCase(text, u"PocketPC")) return kPlatformPocketPc;
  if (handset::EqualsNoCase(text, u"Palm PC2")) return kPlatformPalmPc;
  return kPlatformOtherKind;
}

int DetectPlatformType() {
  handset::OsVersion version = handset::GetOsVersion();
  // Tested before the query, so another system is never asked for its platform text.
  if (version.platformId != handset::kPlatformWinCE) return kPlatformOtherKind;
  char16_t text[64];
  if (!handset::QueryPlatformType(text, std::size(text))) return kPlatformOtherKind;
  return PlatformTypeOf(version, text);
}

// Width and height are not interchangeable: 320 x 240 gives 0.
int ScreenKindOf(handset::ScreenSize screen) {
  if (screen.width == 176 && screen.height == 220) return 1;
  if (screen.width == 240 && screen.height == 320) return 2;
  if (screen.width == 480 && screen.height == 640) return 3;
  return 0;
}
