// Fuzzes the browser's HTML reader: any bytes give a page whose text and title are tidy
// (blanks collapsed, no blank at either end, at most one empty line between paragraphs,
// no break marker left behind).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HtmlText.h"

namespace {

void RequireTidy(const std::u16string& text) {
  if (text.empty()) return;
  auto blank = [](char16_t c) { return c == u' ' || c == u'\n'; };
  if (blank(text.front()) || blank(text.back())) std::abort();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\x01' || c == u'\t' || c == u'\r') std::abort();
    if (i + 1 < text.size() && c == u' ' && blank(text[i + 1])) std::abort();
    if (i + 1 < text.size() && c == u'\n' && text[i + 1] == u' ') std::abort();
    if (i + 2 < text.size() && c == u'\n' && text[i + 1] == u'\n' && text[i + 2] == u'\n') std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view html(reinterpret_cast<const char*>(data), size);
  handset::browser::PageText page = handset::browser::RenderHtml(html);
  RequireTidy(page.title);
  RequireTidy(page.text);
  return 0;
}
