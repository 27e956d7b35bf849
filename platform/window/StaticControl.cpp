// The static control: a label, or an icon with kSsIcon.
#include "WindowSystem.h"
#include "handset/Resources.h"
#include "handset/Text.h"

namespace handset::windows {

namespace {

struct StaticData : ControlData {
  std::u16string picture;  // an icon's picture file, from its "#ID" text; empty for none
  void Describe(WindowHandle self, JsonValue& out) override {
    if ((GetWindowLong(self, kGwlStyle) & 0x1F) != kSsIcon) return;
    out["kind"] = "icon";
    if (!picture.empty()) out["picture"] = Utf16ToUtf8(picture);
  }
};

// The picture an icon's text "#ID" names among the resources of its module.
std::u16string IconPicture(const CreateInfo& info) {
  if ((info.style & 0x1F) != kSsIcon || info.text == nullptr || info.text[0] != u'#') return {};
  int id = 0;
  const char16_t* digit = info.text + 1;
  for (; *digit >= u'0' && *digit <= u'9' && id < 0x10000; ++digit) id = id * 10 + (*digit - u'0');
  if (digit == info.text + 1 || *digit != 0) return {};
  const PictureResource* picture = FindPicture(info.instance, id);
  return picture != nullptr ? std::u16string(picture->file) : std::u16string();
}

intptr_t StaticProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    auto data = std::make_shared<StaticData>();
    data->picture = IconPicture(*reinterpret_cast<const CreateInfo*>(lParam));
    SetData(window, data);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterStaticClass() {
  WindowClass c;
  c.procedure = StaticProcedure;
  c.className = kStaticClass;
  RegisterClass(c);
}

}  // namespace handset::windows
