// Character references of HTML text, shared by the platform's readers of HTML (the
// browser's page text and the shell's notification bubbles).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace handset {

// Decodes the character reference at html[at], where an '&' stands: a named one (&amp;
// &lt; &gt; &quot; &apos; &nbsp;) or a number of at most 7 digits (&#N; &#xN;). Appends it
// to `out` as UTF-8 and returns the characters it took; 0 when it is none, and the '&'
// then stands for itself. A reference to 0, a surrogate or past U+10FFFF is U+FFFD.
size_t DecodeHtmlReference(std::string_view html, size_t at, std::string& out);

}  // namespace handset

#pragma GCC visibility pop
