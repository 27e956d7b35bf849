// The HTML view: a page shown as its markup in a sandboxed frame of the screen (nothing in
// it runs or loads), with the page's plain text as the window text for the text screen.
#include "WindowSystem.h"

namespace handset::windows {

namespace {

struct HtmlViewData : ControlData {
  std::string html;  // UTF-8

  void Describe(WindowHandle self, JsonValue& out) override {
    out["kind"] = "html";
    out["html"] = html;
  }
};

intptr_t HtmlViewProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<HtmlViewData>());
    return DefWindowProc(window, message, wParam, lParam);
  }
  if (message == kHvmSetHtml) {
    auto data = DataOf<HtmlViewData>(window);
    const auto* html = reinterpret_cast<const char16_t*>(lParam);
    if (!data || html == nullptr) return 0;
    data->html = Utf16ToUtf8(std::u16string_view(html, wParam));
    WindowTable::Get().Touch();
    return 1;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterHtmlViewClass() {
  WindowClass c;
  c.procedure = HtmlViewProcedure;
  c.className = kHtmlViewClass;
  RegisterClass(c);
}

}  // namespace handset::windows
