// Parsing and printing of device settings for the create and settings subcommands.
#include "SettingsText.h"

#include <charconv>
#include <filesystem>

#include "handset/Text.h"

namespace handset::cli {

namespace {

// Turns setting texts into fields of DeviceSettings and back. ApplySetting picks the check by the
// setting's name, lets it write into a copy and hands the copy back only when the value passed, so
// a caller can apply several settings in a row to one object and save it once at the end.
// SettingsAsText goes the other way under the same names. Neither reads or writes the settings
// file.
constexpr size_t kMaxTextSetting = 255;
constexpr int kMaxScreenSide = 4096;

// Settings are one line each in the settings file, so no control characters.
bool PlainText(std::string_view text) {
  // The limit counts bytes, so a UTF-8 text with multi-byte letters reaches it with fewer than 255
  // characters.
  if (text.size() > kMaxTextSetting) return false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 letters
  // would be refused as control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

bool ParseUnsigned(std::string_view text, unsigned& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a" reads as 12 but stops before the "a" and fails. A number
  // too large for unsigned fails through ec.
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseScreen(std::string_view text, ScreenSize& screen) {
  // The split is at the first x, so "240x320x2" leaves "320x2" as the height, which ParseUnsigned
  // refuses.
  size_t x = text.find_first_of("xX");
  unsigned w = 0, h = 0;
  if (x == std::string_view::npos || !ParseUnsigned(text.substr(0, x), w) || !ParseUnsigned(text.substr(x + 1), h))
    return false;
  // Checked while still unsigned, so the casts to int below cannot change a value.
  if (w == 0 || h == 0 || w > kMaxScreenSide || h > kMaxScreenSide) return false;
  screen = {static_cast<int>(w), static_cast<int>(h)};
  return true;
}

bool ParseVersion(std::string_view text, DeviceSettings& s) {
  // A part not given stays 0: "5.2" sets the build to 0 and does not keep the old one.
  unsigned parts[3] = {0, 0, 0};
  size_t count = 0;
  for (;;) {
    size_t dot = text.find('.');
    if (count == 3 || !ParseUnsigned(text.substr(0, dot), parts[count])) return false;
    ++count;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count < 2) return false;
  s.osMajor = parts[0];
  s.osMinor = parts[1];
  s.osBuild = parts[2];
  return true;
}

bool ParseChoice(std::string_view text, const char* yes, const char* no, bool& value) {
  if (text == yes) {
    value = true;
    return true;
  }
  if (text == no) {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

bool ApplySetting(DeviceSettings& settings, std::string_view name, std::string_view value, std::string& error) {
  DeviceSettings s = settings;
  bool ok = false;
  if (name == "platform") {
    ok = !value.empty() && PlainText(value);
    if (ok) s.platformType = Utf8ToUtf16(value);
    if (!ok) error = "platform must be a text of 1 to 255 characters without control characters";
  } else if (name == "os") {
    ok = !value.empty() && PlainText(value);
    if (ok) s.osName = std::string(value);
    if (!ok) error = "os must be a text such as \"Windows CE\"";
  } else if (name == "os_version") {
    ok = ParseVersion(value, s);
    if (!ok) error = "os_version must be MAJOR.MINOR[.BUILD], such as 5.2.1236";
  } else if (name == "screen") {
    ok = ParseScreen(value, s.screen);
    if (!ok) error = "screen must be WIDTHxHEIGHT, each 1 to 4096, such as 240x320";
  } else if (name == "gprs") {
    ok = ParseChoice(value, "up", "down", s.gprsComesUp);
    if (!ok) error = "gprs must be up or down";
  } else if (name == "desktop_link") {
    ok = ParseChoice(value, "yes", "no", s.desktopLink);
    if (!ok) error = "desktop_link must be yes or no";
  } else if (name == "proxy") {
    ok = PlainText(value) && value.find(' ') == std::string_view::npos;
    if (ok) s.proxy = std::string(value);
    if (!ok) error = "proxy must be empty, * (a proxy without a server name) or HOST:PORT";
  } else if (name == "dialup") {
    ok = PlainText(value);
    if (ok) s.dialUp = std::string(value);
    if (!ok) error = "dialup must list the open connections' entry names, separated by \",\"";
  } else if (name == "card") {
    std::error_code ec;
    std::filesystem::path folder(value);
    ok = value.empty() || (PlainText(value) && std::filesystem::is_directory(folder, ec));
    // Stored as an absolute path, since a relative one would mean another folder to a program
    // running in a different working directory.
    if (ok) s.cardFolder = value.empty() ? std::string() : std::filesystem::absolute(folder, ec).string();
    if (!ok) error = "card must be empty (no card) or an existing host folder";
  } else {
    error = "unknown setting '" + std::string(name) +
            "' (known: platform, os, os_version, screen, gprs, desktop_link, proxy, dialup, card)";
    return false;
  }
  if (ok) settings = s;
  return ok;
}

// The version is written with all three parts, so one set as "5.2" is shown as "5.2.0".
std::vector<std::pair<std::string, std::string>> SettingsAsText(const DeviceSettings& s) {
  return {
      {"platform", Utf16ToUtf8(s.platformType)},
      {"os", s.osName},
      {"os_version", std::to_string(s.osMajor) + "." + std::to_string(s.osMinor) + "." + std::to_string(s.osBuild)},
      {"screen", std::to_string(s.screen.width) + "x" + std::to_string(s.screen.height)},
      {"gprs", s.gprsComesUp ? "up" : "down"},
      {"desktop_link", s.desktopLink ? "yes" : "no"},
      {"proxy", s.proxy},
      {"dialup", s.dialUp},
      {"card", s.cardFolder},
  };
}

}  // namespace handset::cli
