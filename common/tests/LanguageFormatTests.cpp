// Formatting of looked-up texts: a translation is used only with the default's conversions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LanguageFormat.h"
#include "handset/Text.h"

namespace {

std::string Utf8(const std::u16string& s) { return handset::Utf16ToUtf8(s); }

TEST(LanguageFormatTest, TranslationUsedOnlyWithTheDefaultsConversions) {
  struct Case {
    const char16_t* text;
    const char16_t* def;
    const char* expected;
  };
  const char16_t* scanDefault = u"本次共扫描文件 %d 个，发现病毒 %d 个。";
  const std::vector<Case> cases = {
      {u"Scanned %d files, found %d viruses.", scanDefault, "Scanned 7 files, found 2 viruses."},
      {u"%i of %d", scanDefault, "7 of 2"},                 // d and i are one kind
      {u"[%5d] [%-3d]", scanDefault, "[    7] [2  ]"},       // widths may differ
      {u"100%% %d %d", scanDefault, "100% 7 2"},             // %% is no conversion
      {u"only %d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},           // too few
      {u"%d %d %d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},           // too many
      {u"%s %d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},              // other kind
      {u"%d %d %n", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},           // writes memory
      {u"%d %*d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},             // takes an argument
      {u"%1$d %2$d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},          // positions
      {u"%d %d %", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},            // lone %
      {u"%d %99999d", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},         // huge width
      {u"%d %lld", scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},            // 64-bit
      {nullptr, scanDefault, "本次共扫描文件 7 个，发现病毒 2 个。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? Utf8(c.text) : "none");
    EXPECT_EQ(Utf8(FormatLanguageText(c.text, c.def, {7, 2})), c.expected);
  }
}

TEST(LanguageFormatTest, StringsKeepTheirOrder) {
  const char16_t* def = u"文件路径：%s 病毒名称：%s 查杀结果：%s";
  EXPECT_EQ(Utf8(FormatLanguageText(u"File %s, virus %s: %s", def, {u"\\a.exe", u"Worm", u"Deleted"})),
            "File \\a.exe, virus Worm: Deleted");
  // Asking for an integer where the caller gives a text falls back to the default.
  EXPECT_EQ(Utf8(FormatLanguageText(u"%s %d %s", def, {u"p", u"v", u"r"})),
            "文件路径：p 病毒名称：v 查杀结果：r");
  // A multibyte argument is converted from the handset's code page.
  EXPECT_EQ(Utf8(FormatLanguageText(u"(%s)", u"(%s)", {handset::WideToAnsi(u"病毒").c_str()})),
            "(病毒)");
  EXPECT_EQ(Utf8(FormatLanguageText(u"%hs|%S", u"%hs|%hs", {"a", "b"})), "a|b");
  // A UTF-16 conversion does not stand in for a multibyte one.
  EXPECT_EQ(Utf8(FormatLanguageText(u"<%ls>", u"%hs", {"a"})), "a");
}

TEST(LanguageFormatTest, ConversionsAreClassified) {
  const auto kinds = ConversionsOf(u"%d %i %u %x %X %o %c %s %ls %ws %hs %S %lld %ld %hd %%");
  ASSERT_TRUE(kinds);
  const std::vector<std::u16string> expected = {u"d", u"d", u"u", u"x", u"x", u"o", u"c", u"s",
                                                u"s", u"s", u"hs", u"hs", u"lld", u"d", u"d"};
  EXPECT_EQ(*kinds, expected);
  for (const char16_t* bad : {u"%n", u"%p", u"%f", u"%*d", u"%.*s", u"%1$s", u"%", u"%1234d",
                              u"%lc", u"%q", u"%hhs"}) {
    SCOPED_TRACE(Utf8(bad));
    EXPECT_FALSE(ConversionsOf(bad));
  }
  EXPECT_FALSE(ConversionsOf(nullptr));
  EXPECT_TRUE(SameConversions(u"a %s b %d", u"%s%d"));
  EXPECT_FALSE(SameConversions(u"%d%s", u"%s%d"));
}

TEST(LanguageFormatTest, IntegersAreRenderedAsOnTheHandset) {
  struct Case {
    const char16_t* format;
    TextArg arg;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {u"%d", -42, "-42"},
      {u"%u", -1, "4294967295"},           // 32 bits unless "ll"
      {u"%d", 4294967297LL, "1"},
      {u"%lld", 4294967297LL, "4294967297"},
      {u"0x%08x", 0xBEEFu, "0x0000beef"},
      {u"0x%08X", 0xBEEFu, "0x0000BEEF"},
      {u"%+d", 5, "+5"},
      {u"%05d", -5, "-0005"},
      {u"%.3d", 7, "007"},
      {u"%o", 8, "10"},
      {u"%c", u'Z', "Z"},
      {u"%.2s", u"abc", "ab"},
      {u"%-4s|", u"ab", "ab  |"},
      {u"%s", static_cast<const char16_t*>(nullptr), "(null)"},
      {u"%d", u"text", ""},  // wrong argument type shows nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.format));
    EXPECT_EQ(Utf8(FormatLanguageText(c.format, c.format, {c.arg})), c.expected);
  }
  EXPECT_EQ(Utf8(FormatLanguageText(u"%d and %d", u"%d and %d", {1})), "1 and ");  // missing
}

TEST(LanguageFormatTest, BufferFormIsCutAndTerminated) {
  char16_t buf[8];
  EXPECT_EQ(FormatLanguageText(buf, 8, u"Files: %d", u"%d", {123456}), 7u);
  EXPECT_EQ(std::u16string(buf), u"Files: ");
  EXPECT_EQ(FormatLanguageText(buf, 8, u"%d", u"%d", {12}), 2u);
  EXPECT_EQ(std::u16string(buf), u"12");
  // Never cut inside a surrogate pair.
  EXPECT_EQ(FormatLanguageText(buf, 3, u"a\U0001F600", u"", {}), 1u);
  EXPECT_EQ(std::u16string(buf), u"a");
  EXPECT_EQ(FormatLanguageText(buf, 0, u"a", u"", {}), 0u);
}

}  // namespace

namespace {

// Reading a formatted text back into the texts its "%s" conversions stood for.
TEST(LanguageFormatTest, AFormattedTextIsReadBackIntoItsTexts) {
  struct Case {
    const char16_t* format;
    const char16_t* formatted;
    std::vector<std::u16string> fields;  // none: no match
    bool match;
  } cases[] = {
      {u"拦截来电：%s,%s", u"拦截来电：13800000000,张三", {u"13800000000", u"张三"}, true},
      {u"Call blocked: %s,%s", u"Call blocked: 1,Smith, John", {u"1", u"Smith, John"}, true},  // the last takes commas
      {u"Call blocked: %s,%s", u"Call blocked: 1,", {u"1", u""}, true},
      {u"Call blocked: %s,%s", u"Call blocked: 1", {}, false},  // a separator missing
      {u"Call blocked: %s,%s", u"Real-time scan: a,b", {}, false},
      {u"(%s) 100%% [%s]", u"(a) 100% [b]]", {u"a", u"b]"}, true},
      {u"(%s) 100%% [%s]", u"(a) 100% [b", {}, false},  // the closing literal missing
      {u"%s", u"", {u""}, true},
      {u"none", u"none", {}, true},
      {u"none", u"none!", {}, false},
      {u"%d,%s", u"7,x", {}, false},  // only plain %s is read back
      {u"%5s", u"    x", {}, false},
      {u"ab%s", u"a", {}, false},  // shorter than its literals
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.format) + " | " + Utf8(c.formatted));
    auto fields = MatchFormattedText(c.format, c.formatted);
    ASSERT_EQ(fields.has_value(), c.match);
    if (fields) {
      EXPECT_EQ(*fields, c.fields);
    }
  }
  // A translation is read with its own format only when it has the default's conversions;
  // the default's form is read whatever the translation.
  const char16_t* def = u"拦截来电：%s,%s";
  EXPECT_EQ(MatchLanguageText(u"Blocked %s (%s)", def, u"Blocked 5 (x)"), (std::vector<std::u16string>{u"5", u"x"}));
  EXPECT_EQ(MatchLanguageText(u"Blocked %s (%s)", def, u"拦截来电：5,x"), (std::vector<std::u16string>{u"5", u"x"}));
  EXPECT_FALSE(MatchLanguageText(u"Blocked %s (%d)", def, u"Blocked 5 (7)"));
  EXPECT_FALSE(MatchLanguageText(nullptr, def, u"Blocked 5 (x)"));
}

}  // namespace
