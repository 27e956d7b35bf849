// The browser's rendering of a page: HTML reduced to its title and its text, so nothing a
// page holds (scripts, styles, frames, links to elsewhere) is ever run or fetched.
#pragma once
#include <string>
#include <string_view>

namespace handset::browser {

struct PageText {
  std::u16string title;
  std::u16string text;  // paragraphs separated by line feeds, blanks collapsed
};

// Reduces a UTF-8 HTML document: the contents of script, style, head-only and comment
// parts are dropped, block elements end a line, list items start with "- ", character
// references (&amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xN;) are decoded.
PageText RenderHtml(std::string_view html);

}  // namespace handset::browser
