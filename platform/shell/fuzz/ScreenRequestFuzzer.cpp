// Fuzzes what reaches the shell from outside its programs: the page's HTTP requests and
// a bubble's HTML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BubbleHtml.h"
#include "ScreenPage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  handset::shell::ScreenPage::Request request;
  if (handset::shell::ScreenPage::Parse(text, &request) == handset::shell::ScreenPage::ParseResult::kComplete) {
    if (request.body.size() > handset::shell::ScreenPage::kMaxRequest) std::abort();
    handset::shell::ScreenPage::TokenMatches(request.token, "0123456789abcdef0123456789abcdef");
  }
  for (const auto& button : handset::shell::BubbleButtons(text)) {
    if (button.label.size() > text.size()) std::abort();
  }
  return 0;
}
