// HTML to plain text for the handset's browser.
#include "HtmlText.h"

#include <cctype>

#include "handset/Text.h"
#include "handset/internal/HtmlReference.h"

namespace handset::browser {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The element name of a tag's inside ("p class=x" -> "p", "/ul" -> "ul").
std::string TagName(std::string_view inside) {
  size_t i = 0;
  if (i < inside.size() && inside[i] == '/') ++i;
  size_t start = i;
  while (i < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[i])) || inside[i] == '-')) ++i;
  return Lower(inside.substr(start, i - start));
}

bool IsBlock(const std::string& name) {
  static const char* const kBlocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol",
                                        "dl", "dt", "dd", "tr", "table", "section", "header", "footer", "hr",
                                        "pre", "blockquote", "title", "body", "html", "article", "nav"};
  for (const char* b : kBlocks) {
    if (name == b) return true;
  }
  return false;
}

// A line break made by a tag; line ends in the source are blanks like any other.
constexpr char kBreak = '\x01';

// Collapses blanks within lines and keeps at most one empty line between paragraphs.
std::string Tidy(const std::string& raw) {
  std::string out;
  bool blank = false;
  int newlines = 0;
  for (char c : raw) {
    if (c == kBreak) {
      ++newlines;
      blank = false;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (!out.empty()) {
      if (newlines > 0) {
        out += newlines > 1 ? "\n\n" : "\n";
      } else if (blank) {
        out += ' ';
      }
    }
    newlines = 0;
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace

PageText RenderHtml(std::string_view html) {
  std::string text;
  std::string title;
  bool inTitle = false;
  size_t i = 0;
  while (i < html.size()) {
    char c = html[i];
    if (c == '<') {
      if (html.substr(i, 4) == "<!--") {
        size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      size_t end = html.find('>', i + 1);
      if (end == std::string_view::npos) break;  // an unfinished tag ends the page
      std::string_view inside = html.substr(i + 1, end - i - 1);
      std::string name = TagName(inside);
      bool closing = !inside.empty() && inside[0] == '/';
      i = end + 1;
      if (!closing && (name == "script" || name == "style" || name == "template" || name == "noscript")) {
        // Their contents are never text; skip to the matching end tag.
        std::string lowered = Lower(html.substr(i));
        size_t close = lowered.find("</" + name);
        if (close == std::string::npos) break;
        size_t after = html.find('>', i + close);
        i = after == std::string_view::npos ? html.size() : after + 1;
        continue;
      }
      if (name == "title") {
        inTitle = !closing;
        continue;
      }
      if (name == "li") {
        if (!closing) text += "\x01- ";
      } else if (name == "br" || name == "tr" || name == "dt" || name == "dd") {
        text += kBreak;
      } else if (IsBlock(name)) {
        text += "\x01\x01";
      }
      if (name == "td" || name == "th") text += ' ';
      continue;
    }
    std::string& to = inTitle ? title : text;
    if (c == '&') {
      size_t used = DecodeHtmlReference(html, i, to);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    to += c;
    ++i;
  }
  PageText page;
  page.title = Utf8ToUtf16(Tidy(title));
  page.text = Utf8ToUtf16(Tidy(text));
  return page;
}

}  // namespace handset::browser
