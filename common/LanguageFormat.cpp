// Formatting of looked-up texts that a language file can never turn against the caller.
#include "LanguageFormat.h"

#include <cstdint>

#include "handset/Text.h"

namespace {

// One parsed conversion of a format.
struct Conversion {
  bool leftAlign = false;
  bool zeroPad = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  // -1 means that no precision was written. It must differ from 0, because "%.0s" cuts a text to
  // nothing while "%s" leaves it whole.
  int precision = -1;
  // The form that SameConversions compares: "d" also stands for "%i", "%ld" and "%hd", "hs" for
  // "%S", and "ll" is kept in front, as in "lld". Flags, width and precision are left out, so a
  // translation may change them.
  std::u16string kind;
  char16_t letter = 0;  // as written, for x against X
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Parses the conversion that starts after the "%" at `pos`; on success moves `pos` past it.
bool ParseConversion(std::u16string_view f, size_t& pos, Conversion& c) {
  size_t i = pos;
  for (; i < f.size(); ++i) {
    const char16_t ch = f[i];
    if (ch == u'-') c.leftAlign = true;
    else if (ch == u'0') c.zeroPad = true;
    else if (ch == u'+') c.plus = true;
    else if (ch == u' ') c.space = true;
    else if (ch == u'#') c.alternate = true;
    else break;
  }
  auto digits = [&](int& out) {
    size_t n = 0;
    out = 0;
    while (i < f.size() && IsDigit(f[i])) {
      // Three digits at most, so 999 is the largest width or precision. This keeps the int from
      // overflowing and stops a language file from asking for huge padding.
      if (++n > 3) return false;
      out = out * 10 + (f[i++] - u'0');
    }
    return true;
  };
  if (!digits(c.width)) return false;
  if (i < f.size() && f[i] == u'.') {
    ++i;
    if (!digits(c.precision)) return false;
  }
  std::u16string length;
  while (i < f.size() && (f[i] == u'h' || f[i] == u'l' || f[i] == u'w')) length += f[i++];
  // The text ended inside a conversion, as in "100%".
  if (i >= f.size()) return false;
  const char16_t letter = f[i++];
  c.letter = letter;
  switch (letter) {
    case u'd':
    case u'i':
      c.kind = u"d";
      break;
    case u'u':
      c.kind = u"u";
      break;
    case u'o':
      c.kind = u"o";
      break;
    case u'x':
    case u'X':
      c.kind = u"x";
      break;
    case u'c':
      if (!length.empty()) return false;
      c.kind = u"c";
      break;
    case u's':
      if (length.empty() || length == u"l" || length == u"w") c.kind = u"s";
      else if (length == u"h") c.kind = u"hs";
      else return false;
      pos = i;
      return true;
    case u'S':
      if (!length.empty()) return false;
      c.kind = u"hs";
      pos = i;
      return true;
    // Refuses what Render cannot serve, such as "%n", "%f" and "%p", and also "*" as a width,
    // which would use up an argument of its own.
    default:
      return false;
  }
  if (length == u"ll") c.kind = u"ll" + c.kind;
  else if (!length.empty() && length != u"l" && length != u"h" && length != u"hh") return false;
  pos = i;
  return true;
}

// Walks a format: calls literal(unit) for text and conversion(c) for each conversion.
// False when the format does not parse.
template <typename Literal, typename Convert>
bool Walk(std::u16string_view f, Literal literal, Convert conversion) {
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != u'%') {
      literal(f[i++]);
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == u'%') {
      literal(u'%');
      i += 2;
      continue;
    }
    size_t pos = i + 1;
    Conversion c;
    // Literals and conversions before the bad one have already been handed out, so callers must
    // drop what they gathered when this is false.
    if (!ParseConversion(f, pos, c)) return false;
    conversion(c);
    i = pos;
  }
  return true;
}

// Width is a minimum and longer bodies pass uncut. Left alignment wins over zero padding. Zeros go
// between sign and digits: "-42" at width 6 becomes "-00042".
void Pad(std::u16string& out, const std::u16string& body, const Conversion& c, bool numeric) {
  const size_t width = static_cast<size_t>(c.width);
  if (body.size() >= width) {
    out += body;
    return;
  }
  const size_t fill = width - body.size();
  if (c.leftAlign) {
    out += body;
    out.append(fill, u' ');
  } else if (c.zeroPad && numeric) {
    size_t sign = (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) ? 1 : 0;
    out += body.substr(0, sign);
    out.append(fill, u'0');
    out += body.substr(sign);
  } else {
    out.append(fill, u' ');
    out += body;
  }
}

std::u16string Digits(unsigned long long v, unsigned base, bool upper) {
  const char16_t* set = upper ? u"0123456789ABCDEF" : u"0123456789abcdef";
  std::u16string s;
  // Runs at least once so that 0 gives "0".
  do {
    s.insert(s.begin(), set[v % base]);
    v /= base;
  } while (v != 0);
  return s;
}

void Render(std::u16string& out, const Conversion& c, const TextArg* arg) {
  const bool isText = c.kind == u"s" || c.kind == u"hs";
  if (arg == nullptr) return;
  const bool argIsText = arg->kind == TextArg::Kind::kWide || arg->kind == TextArg::Kind::kMultibyte;
  // An argument of the wrong sort prints nothing, so an integer is never read as a text pointer.
  if (isText != argIsText) return;
  if (isText) {
    std::u16string body;
    if (arg->kind == TextArg::Kind::kWide) body = arg->wide ? arg->wide : u"(null)";
    else body = arg->multibyte ? handset::AnsiToWide(arg->multibyte) : u"(null)";
    if (c.precision >= 0 && body.size() > static_cast<size_t>(c.precision)) body.resize(c.precision);
    Pad(out, body, c, false);
    return;
  }
  const bool is64 = c.kind.starts_with(u"ll");
  const std::u16string_view k = is64 ? std::u16string_view(c.kind).substr(2) : c.kind;
  if (k == u"c") {
    Pad(out, std::u16string(1, static_cast<char16_t>(arg->integer)), c, false);
    return;
  }
  // Integers are as wide as the conversion says: 32 bits unless "ll", as on the handset.
  long long value = arg->integer;
  // Without "ll" the value is cut to 32 bits: -1 prints as 4294967295 with "%u" and as "ffffffff"
  // with "%x".
  if (!is64) {
    if (k == u"d") value = static_cast<int32_t>(value);
    else value = static_cast<uint32_t>(value);
  }
  std::u16string body;
  if (k == u"d") {
    const bool negative = value < 0;
    // Negates in unsigned arithmetic because the lowest long long has no positive counterpart.
    body = Digits(negative ? 0ULL - static_cast<unsigned long long>(value)
                           : static_cast<unsigned long long>(value), 10, false);
    if (negative) body.insert(body.begin(), u'-');
    else if (c.plus) body.insert(body.begin(), u'+');
    else if (c.space) body.insert(body.begin(), u' ');
  } else {
    const unsigned base = k == u"u" ? 10 : (k == u"o" ? 8 : 16);
    body = Digits(static_cast<unsigned long long>(value), base, c.letter == u'X');
  }
  if (c.precision >= 0) {
    const size_t sign = (!body.empty() && !IsDigit(body[0])) ? 1 : 0;
    while (body.size() - sign < static_cast<size_t>(c.precision)) body.insert(body.begin() + sign, u'0');
  }
  Pad(out, body, c, c.precision < 0);
}

std::u16string Format(std::u16string_view f, std::initializer_list<TextArg> args) {
  std::u16string out;
  size_t next = 0;
  const bool ok = Walk(
      f, [&](char16_t u) { out.push_back(u); },
      [&](const Conversion& c) {
        const TextArg* arg = next < args.size() ? args.begin() + next : nullptr;
        // Counts on even when nothing is printed, so later conversions keep their own arguments.
        // An index past the list gives a null argument.
        ++next;
        Render(out, c, arg);
      });
  // Only a broken built-in default gets here: show it as it is rather than nothing.
  if (!ok) return std::u16string(f);
  return out;
}

}  // namespace

// An empty list means a text without conversions; no value means a null or unparsable format.
std::optional<std::vector<std::u16string>> ConversionsOf(const char16_t* format) {
  if (format == nullptr) return std::nullopt;
  std::vector<std::u16string> kinds;
  if (!Walk(std::u16string_view(format), [](char16_t) {},
            [&](const Conversion& c) { kinds.push_back(c.kind); }))
    return std::nullopt;
  return kinds;
}

// Kinds must agree in number and order: "%S" for a default "%s" is refused. Two unparsable texts
// do not match either.
bool SameConversions(const char16_t* text, const char16_t* def) {
  const auto a = ConversionsOf(text);
  const auto b = ConversionsOf(def);
  return a && b && *a == *b;
}

// Uses the replacement when its conversions match those of def, else def itself. A null def
// therefore gives an empty result, whatever text holds.
std::u16string FormatLanguageText(const char16_t* text, const char16_t* def,
                                  std::initializer_list<TextArg> args) {
  const char16_t* format = (text != nullptr && SameConversions(text, def)) ? text : def;
  if (format == nullptr) return {};
  return Format(format, args);
}

size_t FormatLanguageText(char16_t* dst, size_t cap, const char16_t* text, const char16_t* def,
                          std::initializer_list<TextArg> args) {
  // With cap 0 there is no room even for the terminator, and cap - 1 below would wrap round.
  if (dst == nullptr || cap == 0) return 0;
  std::u16string s = FormatLanguageText(text, def, args);
  size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
  // A cut must not leave half a surrogate pair. With cap 4 and "ab" followed by a pair, n falls
  // from 3 to 2.
  if (n > 0 && n < s.size() && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  s.copy(dst, n);
  dst[n] = 0;
  return n;
}

std::optional<std::vector<std::u16string>> MatchFormattedText(std::u16string_view format,
                                                              std::u16string_view formatted) {
  // The literal parts around the conversions.
  std::vector<std::u16string> literals(1);
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      literals.back() += format[i];
    } else if (i + 1 < format.size() && format[i + 1] == u'%') {
      literals.back() += u'%';
      ++i;
    } else if (i + 1 < format.size() && format[i + 1] == u's') {
      literals.emplace_back();
      ++i;
    } else {
      return std::nullopt;
    }
  }
  const std::u16string_view first = literals.front(), last = literals.back();
  if (literals.size() == 1) {
    if (formatted != first) return std::nullopt;
    return std::vector<std::u16string>{};
  }
  if (formatted.substr(0, first.size()) != first || formatted.size() < first.size() + last.size() ||
      formatted.substr(formatted.size() - last.size()) != last) {
    return std::nullopt;
  }
  const std::u16string_view inner = formatted.substr(first.size(), formatted.size() - first.size() - last.size());
  std::vector<std::u16string> fields;
  size_t pos = 0;
  for (size_t i = 1; i + 1 < literals.size(); ++i) {
    const size_t at = inner.find(literals[i], pos);
    if (at == std::u16string_view::npos) return std::nullopt;
    fields.emplace_back(inner.substr(pos, at - pos));
    pos = at + literals[i].size();
  }
  fields.emplace_back(inner.substr(pos));
  return fields;
}

std::optional<std::vector<std::u16string>> MatchLanguageText(const char16_t* text, const char16_t* def,
                                                             std::u16string_view formatted) {
  if (text != nullptr && def != nullptr && SameConversions(text, def)) {
    if (auto fields = MatchFormattedText(text, formatted)) return fields;
  }
  if (def == nullptr) return std::nullopt;
  return MatchFormattedText(def, formatted);
}
