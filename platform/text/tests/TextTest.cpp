// Code page 936 and UTF-8 conversions against known pairs, and letter case.
#include <gtest/gtest.h>

#include "handset/Text.h"

using namespace handset;

TEST(Text, CodePage936RoundTripsKnownPairs) {
  struct Case {
    std::u16string wide;
    std::string ansi;
  } cases[] = {
      {u"abc", "abc"},
      {u"中文", "\xD6\xD0\xCE\xC4"},
      {u"杀毒", "\xC9\xB1\xB6\xBE"},
      {u"病毒扫描", "\xB2\xA1\xB6\xBE\xC9\xA8\xC3\xE8"},
      {u"Ω", "\xA6\xB8"},
      {u"，", "\xA3\xAC"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    bool usedDefault = true;
    EXPECT_EQ(WideToAnsi(c.wide, &usedDefault), c.ansi);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(AnsiToWide(c.ansi), c.wide);
  }
}

TEST(Text, WhatCannotBeConvertedBecomesTheDefaultCharacter) {
  bool usedDefault = false;
  EXPECT_EQ(WideToAnsi(u"a\U0001F600b", &usedDefault), "a?b");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideToAnsi(std::u16string{char16_t(0xD800), u'x'}), "?x");  // a lone surrogate
  EXPECT_EQ(AnsiToWide("\x81\x20z"), u"?z");      // a lead byte with an invalid trail byte
  EXPECT_EQ(AnsiToWide("ab\xD6"), u"ab?");        // a lead byte cut off at the end
}

TEST(Text, BufferFormsNeverSplitACharacterOrOverrun) {
  char buf[6];
  std::fill(std::begin(buf), std::end(buf), 'X');
  // "中文中" is 6 bytes; with room for 5 plus the terminator only two characters fit.
  EXPECT_EQ(WideToAnsi(u"中文中", buf, 6), 4u);
  EXPECT_EQ(std::string(buf), "\xD6\xD0\xCE\xC4");
  char16_t wide[3];
  EXPECT_EQ(AnsiToWide("abcdef", wide, 3), 2u);
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(WideToAnsi(u"x", buf, 0), 0u);
}

TEST(Text, Utf8RoundTrip) {
  const std::u16string s = u"Tarvel杀毒 \U0001F600 é";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
  EXPECT_EQ(Utf16ToUtf8(u"中"), "\xE4\xB8\xAD");
}

// The lone surrogates that carry undecodable bytes, between two texts.
static std::u16string Escaped(std::initializer_list<int> bytes, std::u16string_view before = {},
                              std::u16string_view after = {}) {
  std::u16string out(before);
  for (int b : bytes) out += static_cast<char16_t>(0xDC00 + b);
  out += after;
  return out;
}

TEST(Text, OnlyWellFormedUtf8DecodesAndEveryOtherByteIsCarried) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"\xC0\x80", Escaped({0xC0, 0x80})},                  // overlong NUL
      {"\xC0\xAE\xC0\xAE", Escaped({0xC0, 0xAE, 0xC0, 0xAE})},  // overlong ".."
      {"x\xC0\xAFy", Escaped({0xC0, 0xAF}, u"x", u"y")},  // overlong "/"
      {"\xE0\x80\xAF", Escaped({0xE0, 0x80, 0xAF})},        // three-byte overlong "/"
      {"\xF0\x80\x80\xAF", Escaped({0xF0, 0x80, 0x80, 0xAF})},
      {"\xED\xA0\x80", Escaped({0xED, 0xA0, 0x80})},        // an encoded surrogate
      {"\xF4\x90\x80\x80", Escaped({0xF4, 0x90, 0x80, 0x80})},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Escaped({0xF5, 0x80, 0x80, 0x80})},
      {"a\xFF" "b", Escaped({0xFF}, u"a", u"b")},
      {"\xE4\xB8", Escaped({0xE4, 0xB8})},                   // cut short at the end
      {"\xE4\xB8x", Escaped({0xE4, 0xB8}) + u"x"},            // cut short by a character
      {"\x80\xE4\xB8\xAD", Escaped({0x80}) + u"中"},        // a stray continuation byte
      {"\xED\x9F\xBF", u"\uD7FF"},                           // the edges that do decode
      {"\xEE\x80\x80", u"\uE000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xC2\x80", u"\u0080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.wide), c.utf8) << c.utf8;  // each byte comes back as itself
  }
  // Every byte string survives, and no two decode alike.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(all)), all);
  EXPECT_NE(Utf8ToUtf16("readme.txt\xC0\x80.com"), Utf8ToUtf16("readme.txt"));
  // Pseudo-random names (biased towards the bytes of multibyte forms) keep their bytes as
  // host names too, and never hold a separator.
  uint32_t x = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    for (int n = 0; n < 1 + round % 12; ++n) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      static const unsigned char kPick[] = {'a', '\\', '.', 0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
      unsigned char b = x % 3 == 0 ? static_cast<unsigned char>(1 + (x >> 8) % 255) : kPick[(x >> 8) % sizeof kPick];
      if (b != '/') bytes += static_cast<char>(b);
    }
    ASSERT_EQ(Utf16ToUtf8(Utf8ToUtf16(bytes)), bytes);
    std::u16string name = HostNameToWide(bytes);
    EXPECT_EQ(name.find_first_of(u"\\/"), std::u16string::npos);
    std::string back;
    ASSERT_TRUE(WideToHostName(name, back));
    ASSERT_EQ(back, bytes);
  }
  // A lone surrogate that is no escaped byte has no UTF-8 of its own.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'x', char16_t(0xDC10)}), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

TEST(Text, HostNamesKeepTheirBytesAndNeverBringASeparator) {
  struct Case {
    std::string host;
    std::u16string wide;
  } cases[] = {
      {"plain.txt", u"plain.txt"},
      {"a\\..\\b", std::u16string(u"a") + kEscapedBackslash + u".." + kEscapedBackslash + u"b"},
      {"x\xC0\xAF..", Escaped({0xC0, 0xAF}, u"x", u"..")},
      {"\xE4\xB8\xAD\xFF", Escaped({0xFF}, u"中")},
  };
  for (const auto& c : cases) {
    std::u16string wide = HostNameToWide(c.host);
    EXPECT_EQ(wide, c.wide) << c.host;
    EXPECT_EQ(wide.find(u'\\'), std::u16string::npos);
    std::string back;
    EXPECT_TRUE(WideToHostName(wide, back)) << c.host;
    EXPECT_EQ(back, c.host);
  }
  // Names that no host name reads back as.
  const std::u16string refused[] = {
      std::u16string(u"a\0b", 3),
      u"a\\b",                                 // a separator is never part of one name
      std::u16string{u'x', char16_t(0xD800)},  // a lone high surrogate
      std::u16string{u'x', char16_t(0xDC41)},  // a low surrogate that is no escaped byte
      Escaped({0xE4, 0xB8, 0xAD}),             // escaped bytes that would read back as "中"
  };
  for (const auto& name : refused) {
    std::string back;
    EXPECT_FALSE(WideToHostName(name, back)) << Utf16ToUtf8(name);
  }
}

TEST(Text, TerminalTextShowsControlsEscaped) {
  struct Case {
    std::u16string text;
    std::string shown;
  } cases[] = {
      {u"plain 中文 \U0001F600", "plain \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
      {u"\x1B[31mred\x1B[0m", "\\x1b[31mred\\x1b[0m"},
      {u"a\tb\nc\rd\x7F\x01", "a\\tb\\nc\\rd\\x7f\\x01"},
      {u"\u009B2J", "\\u009b2J"},                     // a C1 control sequence introducer
      {u"abc\u202Etxt.exe", "abc\\u202etxt.exe"},     // text turned around
      {Escaped({0x9B, 0xFF}), "\\x9b\\xff"},           // carried host bytes never go out raw
      {std::u16string(u"a") + kEscapedBackslash + u"b", "a\\x5cb"},
      {std::u16string{u'x', char16_t(0xD800)}, "x\\ud800"},
      {u"C:\\dir\\file", "C:\\dir\\file"},           // a plain backslash stays
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.shown;
}

TEST(Text, UpperCaseFoldsLettersOnly) {
  EXPECT_EQ(ToUpper(std::u16string_view(u"kivce_ÿé1[ж]中")), u"KIVCE_ŸÉ1[Ж]中");
  EXPECT_TRUE(EqualsNoCase(u"SmartPhone", u"SMARTPHONE"));
  EXPECT_EQ(ToUpper(std::u16string_view(u"άέήίϊϋόύώ")), u"ΆΈΉΊΪΫΌΎΏ");
  for (char16_t c : std::u16string_view(u"ΆΈΉΊΪΫΌΎΏ")) EXPECT_EQ(ToUpper(ToLower(c)), c);
  EXPECT_FALSE(EqualsNoCase(u"SmartPhone", u"SmartPhon"));
  EXPECT_TRUE(IsLower(u'a'));
  EXPECT_FALSE(IsLower(u'A'));
  EXPECT_FALSE(IsLower(u'中'));
}
