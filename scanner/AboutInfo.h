// The version and update time the about box shows, as the update applier records them.
#pragma once
#include <optional>
#include <string>

#include "ProductKey.h"

// The texts of the about box's template, kept when the registry has nothing to show.
inline constexpr const char16_t* kTemplateVersion = u"1.8";
inline constexpr const char16_t* kTemplateUpdateTime = u"2006-12-13";

struct AboutInfo {
  std::optional<std::u16string> version;     // "VerSion"
  std::optional<std::u16string> updateTime;  // "UpdateTime", read only after "VerSion"
};

// Reads "VerSion" (the name compares without regard to case, so the applier's "Version"
// is found) and, only when it is a REG_SZ, "UpdateTime". Each is read into 64 bytes: a
// longer text, or one of another type, counts as missing.
AboutInfo ReadAboutInfo();
