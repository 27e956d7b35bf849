// The buttons of a notification bubble's HTML.
#include "BubbleHtml.h"

#include <cctype>
#include <cstdlib>

#include "handset/Text.h"
#include "handset/internal/HtmlReference.h"

namespace handset::shell {

namespace {

// `tag` is the text between the angle brackets. A leading slash is skipped and the name ends at
// the first character that is no letter, so "br/", "/P" and "div class=x" all count as breaks.
bool IsLineBreakTag(const std::string& tag) {
  std::string name;
  for (size_t i = tag[0] == '/' ? 1 : 0; i < tag.size() && std::isalpha(static_cast<unsigned char>(tag[i])); ++i)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[i])));
  return name == "br" || name == "p" || name == "div";
}

}  // namespace

// Works in two passes: the first turns the HTML into flat text with '\n' for each break, the
// second trims the lines and drops blank ones. "  Hi <br><p> there" becomes "Hi" and "there" on
// two lines.
std::string BubbleText(const std::string& html) {
  std::string flat;
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      // `quote` holds the quote character that is open, or 0, and a '>' counts only while it is 0.
      // A tag that never closes runs to the end of the input, and the text after its '<' is
      // dropped.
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
      i = j + 1;
    } else if (c == '&') {
      // The result is the number of input characters used, with 0 for no reference, in which case
      // the '&' stays as text. Decoded characters go straight to `flat`, so a decoded '<' does not
      // start a tag.
      size_t taken = DecodeHtmlReference(html, i, flat);
      if (taken == 0) {
        flat += c;
        ++i;
      } else {
        i += taken;
      }
    } else {
      // A '\n' in the source is kept and ends a line just as a break tag does; the space made from
      // a '\r' before it is trimmed later.
      flat += c == '\r' || c == '\t' ? ' ' : c;
      ++i;
    }
  }
  std::string out;
  size_t start = 0;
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
  // Gives the value after `name` and '=', with spaces allowed around the sign, or an empty string.
  // An occurrence without '=' or without its closing quote is passed over and the search goes on
  // behind it.
  auto attribute = [](const std::string& tag, const std::string& name) -> std::string {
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
      p = q;
    }
    return {};
  };
  while ((at = html.find("<input", at)) != std::string::npos) {
    size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = html.substr(at, end - at);
    std::string name = attribute(tag, "name");
    if (name.rfind("cmd:", 0) == 0) {
      char* stop = nullptr;
      // The whole rest of the name must be a number: "cmd:12" gives command 12, while "cmd:1x"
      // stops early and is skipped. The length check is for "cmd:", where nothing is parsed yet
      // `stop` already stands at the end.
      unsigned long cmd = std::strtoul(name.c_str() + 4, &stop, 10);
      if (stop && *stop == '\0' && name.size() > 4) buttons.push_back({static_cast<uint32_t>(cmd), attribute(tag, "value")});
    }
    at = end;
  }
  return buttons;
}

}  // namespace handset::shell
