// The browser's reduction of HTML to text: what is shown, and what is never shown or run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "HtmlText.h"
#include "handset/Text.h"

namespace {

using handset::browser::RenderHtml;

// Turns the UTF-16 result back into UTF-8, so it compares with the narrow literals below and
// prints readably on failure.
std::string U8(const std::u16string& s) { return handset::Utf16ToUtf8(s); }

// Each row goes through the whole of RenderHtml. In the first, </h1> and <p> add two break markers
// each, and Tidy reduces the four to one empty line. In the third, the script tags add no break,
// so "a" and "c" join as "ac".
TEST(HtmlText, KeepsTheTitleAndTheTextDropsScriptsStylesAndComments) {
  const struct {
    const char* html;
    const char* title;
    const char* text;
  } cases[] = {
      {"<html><head><title>帮助 &amp; Help</title><style>p{color:red}</style></head>"
       "<body><h1>主界面</h1><p>一 <b>二</b>\n   三</p></body></html>",
       "帮助 & Help", "主界面\n\n一 二 三"},
      {"<p>a</p><script>document.write('<p>x</p>')</script><p>b</p>", "", "a\n\nb"},
      {"<P>a<SCRIPT type=x>alert(1)</SCRIPT >c</P>", "", "ac"},
      {"<ul><li>one</li><li>two</li></ul>", "", "- one\n- two"},
      {"x<!-- <p>hidden</p> -->y", "", "xy"},
      {"&lt;b&gt; &#20013;&#x6587; &quot;&apos;&nbsp;&bogus; &#0; &#xFFFFFFFF;", "",
       "<b> 中文 \"' &bogus; \xEF\xBF\xBD &#xFFFFFFFF;"},
      {"text<script>never closed", "", "text"},
      {"a<p unfinished", "", "a"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    auto page = RenderHtml(c.html);
    EXPECT_EQ(U8(page.title), c.title) << c.html;
    EXPECT_EQ(U8(page.text), c.text) << c.html;
  }
}

// The scanner's two help pages, as the build makes them: each shows its own language first
// and the other after it.
TEST(HtmlText, TheScannersHelpPagesShowTheirSectionsTheirOwnLanguageFirst) {
  struct Case {
    const char* file;
    const char* title;
    const char* first;
    const char* second;
  } cases[] = {
      {"KivCE.htm", "Tarvel杀毒 帮助", "Tarvel杀毒 帮助", "Tarvel Antivirus Help"},
      {"KivCE.en.htm", "Tarvel Antivirus Help", "Tarvel Antivirus Help", "Tarvel杀毒 帮助"},
      {"KivCE.ppc.htm", "Tarvel杀毒 帮助", "Tarvel杀毒 帮助", "Tarvel Antivirus Help"},
      {"KivCE.en.ppc.htm", "Tarvel Antivirus Help", "Tarvel Antivirus Help", "Tarvel杀毒 帮助"},
  };
  for (const Case& c : cases) {
    std::ifstream in(std::string(HANDSET_BIN_DIR) + "/" + c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto page = RenderHtml(html);
    EXPECT_EQ(U8(page.title), c.title);
    const std::string text = U8(page.text);
    EXPECT_NE(text.find("病毒扫描"), std::string::npos) << c.file;
    EXPECT_NE(text.find("Virus scan"), std::string::npos) << c.file;
    // Must hold before the order is compared: a missing second heading gives npos, and any first
    // heading found would then count as earlier.
    ASSERT_NE(text.find(c.second), std::string::npos) << c.file;
    // Also fails when the first heading is missing, since npos is larger than any position.
    EXPECT_LT(text.find(c.first), text.find(c.second)) << c.file;
    EXPECT_EQ(text.find("<"), std::string::npos);
    // A style sheet's property name would turn up here if the contents of a style element leaked
    // into the text.
    EXPECT_EQ(text.find("font-family"), std::string::npos);
    // A Pocket PC's pages tell of its buttons, menus and taps, not of its keys.
    const bool touch = std::string(c.file).find(".ppc.") != std::string::npos;
    // Comparing with touch checks both ways: KivCE.htm must contain the phrase, KivCE.ppc.htm must
    // not.
    EXPECT_EQ(text.find("press its digit") == std::string::npos, touch) << c.file;
    EXPECT_EQ(text.find("Tap the buttons along the bottom") != std::string::npos, touch) << c.file;
    EXPECT_EQ(text.find("数字键") == std::string::npos, touch) << c.file;
  }
}

}  // namespace
