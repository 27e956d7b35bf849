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
