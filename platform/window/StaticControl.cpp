// The static control: a label, or an icon with kSsIcon.
#include "WindowSystem.h"

namespace handset::windows {

namespace {

struct StaticData : ControlData {
  void Describe(WindowHandle self, JsonValue& out) override {
    if ((GetWindowLong(self, kGwlStyle) & 0x1F) == kSsIcon) out["kind"] = "icon";
  }
};

intptr_t StaticProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) SetData(window, std::make_shared<StaticData>());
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
