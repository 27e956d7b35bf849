// UTF-8, UTF-16 and code page 936 conversions, letter case and small text helpers.
#include "handset/Text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

namespace handset {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// One converter per direction, used under a lock (iconv descriptors are not shareable).
struct Converter {
  explicit Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t cd;
  std::mutex lock;
};

Converter& WideToGbk() {
  static Converter c("GBK", "UTF-16LE");
  return c;
}
Converter& GbkToWide() {
  static Converter c("UTF-16LE", "GBK");
  return c;
}

// Converts one UTF-16 unit (or surrogate pair) to GBK; empty when it cannot be converted.
std::string EncodeOne(Converter& c, const char16_t* units, size_t n) {
  char in[4];
  std::memcpy(in, units, n * 2);
  char out[8];
  char* ip = in;
  size_t il = n * 2;
  char* op = out;
  size_t ol = sizeof out;
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(c.cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return {};
  return std::string(out, op - out);
}

}  // namespace

namespace {

// The code point of the well-formed UTF-8 sequence at s[i], with its length; 0 when the
// bytes there are not one (an overlong form, an encoded surrogate, a value past U+10FFFF,
// a stray or missing continuation byte).
size_t DecodeOne(std::string_view s, size_t i, char32_t& cp) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char c = at(0);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1Fu, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0Fu, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07u, min = 0x10000;
  } else {
    return 0;  // a continuation byte, an overlong lead (C0, C1) or a lead past U+10FFFF
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (at(k) & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

constexpr char16_t kEscapeBase = 0xDC00;  // an undecodable byte b is carried as U+DC00 + b

bool IsEscapedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

}  // namespace

namespace {
// The length of the leading run of ASCII units, which every conversion copies as it is.
template <typename Unit>
size_t AsciiPrefix(std::basic_string_view<Unit> s) {
  size_t i = 0;
  while (i < s.size() && static_cast<std::make_unsigned_t<Unit>>(s[i]) < 0x80) ++i;
  return i;
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  size_t i = AsciiPrefix(s);
  std::u16string out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(i));
  if (i == s.size()) return out;
  out.reserve(s.size());
  while (i < s.size()) {
    char32_t cp = 0;
    size_t len = DecodeOne(s, i, cp);
    if (len == 0) {
      // Only bytes of 0x80 and above fail to decode, so the escape is U+DC80 to U+DCFF.
      out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(s[i]));
      ++i;
      continue;
    }
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  size_t ascii = AsciiPrefix(s);
  std::string out(ascii, '\0');
  for (size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(s[i]);
  if (ascii == s.size()) return out;
  out.reserve(s.size() * 3);
  for (size_t i = ascii; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsEscapedByte(s[i]) || s[i] == kEscapedBackslash) {
      out += static_cast<char>(s[i] - kEscapeBase);
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::u16string HostNameToWide(std::string_view name) {
  std::u16string out = Utf8ToUtf16(name);
  for (char16_t& c : out) {
    if (c == u'\\') c = kEscapedBackslash;
  }
  return out;
}

bool WideToHostName(std::u16string_view name, std::string& out) {
  // A plain ASCII name without a NUL or a backslash is its own host name.
  size_t ascii = AsciiPrefix(name);
  if (ascii == name.size() && name.find(u'\0') == std::u16string_view::npos &&
      name.find(u'\\') == std::u16string_view::npos) {
    out.assign(name.size(), '\0');
    for (size_t i = 0; i < name.size(); ++i) out[i] = static_cast<char>(name[i]);
    return true;
  }
  out = Utf16ToUtf8(name);
  // The name must come back as itself: that refuses a NUL, a lone surrogate that is no
  // escaped byte, and escaped bytes that would read back as a character (two names for
  // one host name).
  return out.find('\0') == std::string::npos && HostNameToWide(out) == name;
}

std::string TerminalText(std::u16string_view s) {
  static const char kHex[] = "0123456789abcdef";
  auto escape = [](std::string& out, char kind, unsigned value, int digits) {
    out += '\\';
    out += kind;
    for (int d = digits - 1; d >= 0; --d) out += kHex[(value >> (4 * d)) & 0xF];
  };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t u = s[i];
    bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
    if (pair) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00u));
      ++i;
    } else if (u == u'\t') {
      out += "\\t";
    } else if (u == u'\n') {
      out += "\\n";
    } else if (u == u'\r') {
      out += "\\r";
    } else if (u < 0x20 || u == 0x7F) {
      escape(out, 'x', u, 2);
    } else if (IsEscapedByte(u) || u == kEscapedBackslash) {
      escape(out, 'x', u - kEscapeBase, 2);
    } else if ((u >= 0x80 && u <= 0x9F) || (u >= 0xD800 && u <= 0xDFFF) || u == 0x61C || u == 0x200E ||
               u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) {
      escape(out, 'u', u, 4);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string WideToAnsi(std::u16string_view text, bool* usedDefault) {
  if (usedDefault) *usedDefault = false;
  std::string out;
  out.reserve(text.size() * 2);
  Converter& c = WideToGbk();
  std::lock_guard lock(c.lock);
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    size_t n = 1;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) n = 2;
    std::string enc = EncodeOne(c, &text[i], n);
    i += n - 1;
    if (enc.empty()) {
      out += kDefaultChar;
      if (usedDefault) *usedDefault = true;
    } else {
      out += enc;
    }
  }
  return out;
}

std::u16string AnsiToWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  Converter& c = GbkToWide();
  std::lock_guard lock(c.lock);
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    // A lead byte takes one trail byte; an unconvertible pair (or a lone lead byte at
    // the end) becomes the default character.
    size_t n = (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) ? 2 : 1;
    char in[2] = {text[i], n == 2 ? text[i + 1] : '\0'};
    char16_t wide[4];
    char* ip = in;
    size_t il = n;
    char* op = reinterpret_cast<char*>(wide);
    size_t ol = sizeof wide;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(c.cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) {
      out += static_cast<char16_t>(kDefaultChar);
    } else {
      out.append(wide, (op - reinterpret_cast<char*>(wide)) / 2);
    }
    i += n;
  }
  return out;
}

size_t WideToAnsi(std::u16string_view text, char* dst, size_t cap) {
  if (dst == nullptr || cap == 0) return 0;
  std::string all = WideToAnsi(text);
  size_t n = 0;
  // Copy whole characters only: a lead byte (>= 0x81) always comes with its trail byte.
  for (size_t i = 0; i < all.size();) {
    size_t len = static_cast<unsigned char>(all[i]) >= 0x81 && i + 1 < all.size() ? 2 : 1;
    if (n + len + 1 > cap) break;
    std::memcpy(dst + n, all.data() + i, len);
    n += len;
    i += len;
  }
  dst[n] = '\0';
  return n;
}

size_t AnsiToWide(std::string_view text, char16_t* dst, size_t cap) {
  if (dst == nullptr || cap == 0) return 0;
  std::u16string all = AnsiToWide(text);
  size_t n = 0;
  for (size_t i = 0; i < all.size();) {
    size_t len = (all[i] >= 0xD800 && all[i] <= 0xDBFF && i + 1 < all.size()) ? 2 : 1;
    if (n + len + 1 > cap) break;
    for (size_t k = 0; k < len; ++k) dst[n + k] = all[i + k];
    n += len;
    i += len;
  }
  dst[n] = 0;
  return n;
}

bool IsLower(char16_t c) { return ToUpper(c) != c; }

char16_t ToUpper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower (with a few shifted ranges).
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 1) ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3AC) return 0x386;                        // accented Greek vowels
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CA || c == 0x3CB) return c - 32;
  if (c == 0x3CC) return 0x38C;
  if (c == 0x3CD || c == 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;  // full-width a-z
  return c;
}

char16_t ToLower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x3AA || c == 0x3AB) return c + 32;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

std::u16string ToUpper(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = ToUpper(c);
  return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ToUpper(a[i]) != ToUpper(b[i])) return false;
  return true;
}

size_t StrLen(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void StrCopy(char16_t* dst, size_t cap, std::u16string_view src) {
  if (dst == nullptr || cap == 0) return;
  size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  dst[n] = 0;
}

std::u16string ToDecimal(long long value) {
  std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::string HexText(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace handset
