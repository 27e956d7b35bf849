// The buttons of a notification bubble's HTML.
#include "BubbleHtml.h"

#include <cstdlib>

namespace handset::shell {

std::vector<BubbleButton> BubbleButtons(const std::string& html) {
  std::vector<BubbleButton> buttons;
  size_t at = 0;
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
      unsigned long cmd = std::strtoul(name.c_str() + 4, &stop, 10);
      if (stop && *stop == '\0' && name.size() > 4) buttons.push_back({static_cast<uint32_t>(cmd), attribute(tag, "value")});
    }
    at = end;
  }
  return buttons;
}

}  // namespace handset::shell
