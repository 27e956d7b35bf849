// The buttons of a notification bubble's HTML.
#include "BubbleHtml.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "handset/Text.h"
#include "handset/internal/HtmlReference.h"

namespace handset::shell {

namespace {

// Splits a notification bubble's HTML into readable text, a body without command inputs, and the
// list of those inputs as buttons. BubbleBody and BubbleButtons find tags with TagEnd and judge
// them with CommandOf, so an input that becomes a button is the same one that leaves the body.
// BubbleText makes its own pass over the characters.
bool IsLineBreakTag(const std::string& tag) {
  std::string name;
  // A leading slash is skipped and the name ends at the first non-letter, so "/P" and "br/" count,
  // but "pre" does not.
  for (size_t i = tag[0] == '/' ? 1 : 0; i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i])); ++i)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
  return name == "br" || name == "p" || name == "div";
}

// Where the tag that starts at `at` ("<") ends: at its ">", not one inside a quoted value.
size_t TagEnd(const std::string& html, size_t at) {
  char quote = 0;
  for (size_t j = at + 1; j < html.size(); ++j) {
    if (quote != 0) {
      if (html[j] == quote) quote = 0;
    } else if (html[j] == '"' || html[j] == '\'') {
      quote = html[j];
    } else if (html[j] == '>') {
      return j;
    }
  }
  return std::string::npos;
}

// Returns the first value found for `name`, without its quotes, or an empty string. An unquoted
// value runs to the next space or the tag's end.
std::string Attribute(const std::string& tag, const std::string& name) {
  size_t p = 0;
  while ((p = tag.find(name, p)) != std::string::npos) {
    size_t q = p + name.size();
    while (q < tag.size() && tag[q] == ' ') ++q;
    if (q < tag.size() && tag[q] == '=') {
      ++q;
      while (q < tag.size() && tag[q] == ' ') ++q;
      if (q < tag.size() && (tag[q] == '\'' || tag[q] == '"')) {
        char quote = tag[q];
        size_t end = tag.find(quote, q + 1);
        if (end != std::string::npos) return tag.substr(q + 1, end - q - 1);
      } else {
        size_t end = tag.find_first_of(" >", q);
        return tag.substr(q, end == std::string::npos ? std::string::npos : end - q);
      }
    }
    // Goes on behind a match that had no usable value, which also keeps the search moving forward.
    p = q;
  }
  return {};
}

// The command of an <input> tag named "cmd:N", or nothing.
std::optional<uint32_t> CommandOf(const std::string& tag) {
  std::string name = Attribute(tag, "name");
  if (name.rfind("cmd:", 0) != 0 || name.size() <= 4) return std::nullopt;
  char* stop = nullptr;
  unsigned long cmd = std::strtoul(name.c_str() + 4, &stop, 10);
  // The whole rest must be digits: "cmd:12" gives 12, while "cmd:12x" stops at the x and is no
  // command.
  if (!stop || *stop != '\0') return std::nullopt;
  return static_cast<uint32_t>(cmd);
}

}  // namespace

std::string BubbleBody(const std::string& html) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = html.find("<input", at)) != std::string::npos;) {
    size_t end = TagEnd(html, open);
    // An input that is never closed ends the search, and the rest is copied as it stands.
    if (end == std::string::npos) break;
    out += html.substr(at, open - at);
    std::string tag = html.substr(open, end - open);
    // Other inputs stay in the body, with their ">".
    if (!CommandOf(tag)) out += html.substr(open, end + 1 - open);
    at = end + 1;
  }
  return out + html.substr(at);
}

std::string BubbleText(const std::string& html) {
  std::string flat;
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      size_t j = i + 1;
      char quote = 0;
      for (; j < html.size(); ++j) {
        if (quote != 0) {
          if (html[j] == quote) quote = 0;
        } else if (html[j] == '"' || html[j] == '\'') {
          quote = html[j];
        } else if (html[j] == '>') {
          break;
        }
      }
      if (IsLineBreakTag(html.substr(i + 1, j - i - 1))) flat += '\n';
      // For an unclosed tag j is the size of the HTML, so the loop ends and the tag's remainder is
      // dropped.
      i = j + 1;
    } else if (c == '&') {
      // Decoded characters go straight to `flat` and are not scanned again, so "&lt;br&gt;"
      // becomes visible text, not a line break. Zero means no reference, and the "&" is kept.
      size_t taken = DecodeHtmlReference(html, i, flat);
      if (taken == 0) {
        flat += c;
        ++i;
      } else {
        i += taken;
      }
    } else {
      flat += c == '\r' || c == '\t' ? ' ' : c;
      ++i;
    }
  }
  std::string out;
  size_t start = 0;
  // Second pass: " a \n\n b" becomes "a\nb". The separator goes in before a line only if `out` has
  // text, so none leads or trails.
  while (start <= flat.size()) {
    size_t end = flat.find('\n', start);
    if (end == std::string::npos) end = flat.size();
    std::string line = flat.substr(start, end - start);
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos) {
      line = line.substr(first, line.find_last_not_of(' ') - first + 1);
      if (!out.empty()) out += '\n';
      out += line;
    }
    start = end + 1;
  }
  return out;
}

std::vector<BubbleButton> BubbleButtons(const std::string& html) {
  std::vector<BubbleButton> buttons;
  size_t at = 0;
  while ((at = html.find("<input", at)) != std::string::npos) {
    size_t end = TagEnd(html, at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at);
    if (auto cmd = CommandOf(tag)) buttons.push_back({*cmd, Attribute(tag, "value")});
    at = end;
  }
  return buttons;
}

}  // namespace handset::shell
