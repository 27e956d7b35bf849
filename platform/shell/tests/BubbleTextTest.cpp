// A bubble's HTML as the text screen shows it: what a person reads.
#include <gtest/gtest.h>

#include "BubbleHtml.h"

namespace handset::shell {
namespace {

TEST(BubbleTextTest, DropsTagsBreaksLinesAndDecodesReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"<b>病毒</b>", "病毒"},
      {"File: <font color=\"#FF0000\"><b>\\My Documents\\a&lt;b&gt;.exe</b></font><br>Virus: X",
       "File: \\My Documents\\a<b>.exe\nVirus: X"},
      {"&amp;lt; stays text: &amp;lt;", "&lt; stays text: &lt;"},
      {"&quot;q&quot; &#39;s&#39; &#x4E2D;&#25991;&nbsp;x", "\"q\" 's' 中文 x"},
      // A ">" inside a quoted attribute does not end the tag.
      {"<input type=button value='a>b' name='cmd:10'>after", "after"},
      // Not a reference, or one that names no character: kept, or the replacement character.
      {"a & b &unknown; &#; &#0; &#xD800;", "a & b &unknown; &#; \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"<p align=right>one</p><p>  two  </p><br><br>", "one\ntwo"},
      {"<html><body><form method=\"POST\" action=> x</form></body></html>", "x"},
      {"unclosed <b", "unclosed"},
  };
  for (const auto& [html, text] : cases) EXPECT_EQ(BubbleText(html), text) << html;
}

}  // namespace
}  // namespace handset::shell
