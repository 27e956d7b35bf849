// Decoding HTML character references.
#include "handset/internal/HtmlReference.h"

#include <cctype>
#include <cstdint>

#include "handset/Text.h"

namespace handset {

// Decodes the one reference starting at `at`, where the caller has found the '&', appends its text
// to out as UTF-8 and returns the length consumed, ';' included; 0 means nothing was recognised
// and out is unchanged.
size_t DecodeHtmlReference(std::string_view html, size_t at, std::string& out) {
  size_t end = html.find(';', at);
  if (end == std::string_view::npos || end - at > 10) return 0;
  std::string_view name = html.substr(at + 1, end - at - 1);
  static const struct {
    const char* name;
    const char* text;
  } kNamed[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (const auto& n : kNamed) {
    if (name == n.name) {
      out += n.text;
      return end - at + 1;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  std::string_view digits = name.substr(hex ? 2 : 1);
  // Seven digits at most keep cp from overflowing: the largest hex value is 0xFFFFFFF.
  if (digits.empty() || digits.size() > 7) return 0;
  uint32_t cp = 0;
  for (char c : digits) {
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                   : -1;
    if (v < 0) return 0;
    // For "&#x41;" cp goes 4, then 4 * 16 + 1 = 65, which is 'A'.
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
  }
  // AppendUtf8 itself turns surrogates and values past U+10FFFF into U+FFFD.
  AppendUtf8(out, cp == 0 ? 0xFFFD : cp);  // a NUL reference is not a character
  return end - at + 1;
}

}  // namespace handset
