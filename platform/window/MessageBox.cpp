// Message boxes: a topmost window with the text, the caption and the buttons on the soft
// keys, shown until the user answers.
#include "handset/Dialog.h"
#include "WindowSystem.h"
#include "handset/Errors.h"

namespace handset {
namespace windows {

namespace {

constexpr std::u16string_view kMessageBoxClass = u"MessageBox";

struct BoxButton {
  int result;
  std::u16string label;
};

// Held jointly by the window and by the waiting MessageBox call, so the answer can still be read
// after the window is gone.
struct MessageBoxData : ControlData {
  uint32_t type = 0;
  std::vector<BoxButton> buttons;
  int defaultIndex = 0;
  // Given for the back key, and also when the window disappears without an answer.
  int cancelResult = kIdOk;
  bool answered = false;
  int result = 0;

  void Describe(WindowHandle self, JsonValue& out) override {
    JsonValue b = JsonValue::Array();
    for (const auto& button : buttons) b.Push(JsonValue(button.label));
    out["buttons"] = std::move(b);
    const char* icon = "";
    switch (type & kMbIconMask) {
      case kMbIconStop: icon = "stop"; break;
      case kMbIconQuestion: icon = "question"; break;
      case kMbIconWarning: icon = "warning"; break;
      case kMbIconInformation: icon = "information"; break;
    }
    out["icon"] = icon;
    out["default"] = buttons.empty() ? JsonValue() : JsonValue(buttons[defaultIndex].label);
  }

  // The label has to match exactly; a tap on other text is left unhandled.
  bool Tap(WindowHandle self, const std::u16string& text) override {
    for (const auto& button : buttons) {
      if (button.label == text) {
        Answer(button.result);
        return true;
      }
    }
    return false;
  }

  // Only records the result. The modal loop in MessageBox sees the flag and the window is
  // destroyed there.
  void Answer(int r) {
    answered = true;
    result = r;
    WindowTable::Get().Touch();
  }
};

intptr_t MessageBoxProcedure(WindowHandle box, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto data = DataOf<MessageBoxData>(box);
  if (data && message == kWmKeyDown && !data->buttons.empty()) {
    switch (wParam) {
      case kVkTSoft1: data->Answer(data->buttons[0].result); return 0;
      // The second soft key means the second button, or the only one. With Yes, No and Cancel it
      // answers No, and Cancel is reached by the back key or a tap.
      case kVkTSoft2: data->Answer(data->buttons[data->buttons.size() > 1 ? 1 : 0].result); return 0;
      case kVkReturn: data->Answer(data->buttons[data->defaultIndex].result); return 0;
      case kVkTBack: data->Answer(data->cancelResult); return 0;
    }
  }
  return DefWindowProc(box, message, wParam, lParam);
}

}  // namespace

}  // namespace windows

using namespace windows;

int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t type) {
  EnsureBuiltInClasses();
  static std::once_flag once;
  // The class is registered on the first call only, however many boxes follow.
  std::call_once(once, [] {
    WindowClass c;
    c.procedure = MessageBoxProcedure;
    c.className = kMessageBoxClass;
    RegisterClass(c);
  });
  auto data = std::make_shared<MessageBoxData>();
  data->type = type;
  switch (type & kMbTypeMask) {
    case kMbOk: data->buttons = {{kIdOk, u"OK"}}; data->cancelResult = kIdOk; break;
    case kMbOkCancel: data->buttons = {{kIdOk, u"OK"}, {kIdCancel, u"Cancel"}}; data->cancelResult = kIdCancel; break;
    case kMbYesNoCancel:
      data->buttons = {{kIdYes, u"Yes"}, {kIdNo, u"No"}, {kIdCancel, u"Cancel"}};
      data->cancelResult = kIdCancel;
      break;
    case kMbYesNo: data->buttons = {{kIdYes, u"Yes"}, {kIdNo, u"No"}}; data->cancelResult = kIdNo; break;
    case kMbRetryCancel:
      data->buttons = {{kIdRetry, u"Retry"}, {kIdCancel, u"Cancel"}};
      data->cancelResult = kIdCancel;
      break;
    default:
      // An unknown button set fails here, before a window exists or the owner is disabled.
      SetLastError(kErrorInvalidParameter);
      return 0;
  }
  int def = (type & kMbDefButton2) ? 1 : 0;
  // A request for the second button falls back to the first when there is only one: def = 1 is not
  // below a size of 1, so the index becomes 0.
  data->defaultIndex = def < static_cast<int>(data->buttons.size()) ? def : 0;

  // The owner may be a child control, but it is its whole top-level window that must be blocked.
  WindowHandle ownerTop = owner ? TopLevelOf(owner) : nullptr;
  CreateArgs args;
  args.className = kMessageBoxClass;
  args.text = caption;
  args.style = kWsPopup;
  args.exStyle = kWsExTopmost;
  args.parent = ownerTop;
  WindowHandle box = CreateWindowWith(args, [&](WindowObject& o) {
    o.screenKind = ScreenKind::kMessageBox;
    o.data = data;
    o.userData = 0;
  });
  if (box == nullptr) return 0;
  // The text lives in a child static so that the screen shows it like any label.
  CreateWindow(kStaticClass, text, kWsChild | kWsVisible, 0, 0, 0, 0, box, 0xFFFF);
  // The earlier state is remembered so that a window already disabled, for instance by another
  // box, is not enabled when this one closes.
  bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
  if (ownerWasEnabled) EnableWindow(ownerTop, false);
  ShowWindow(box, kSwShow);
  SetFocus(box);
  // The second condition ends the wait if the box is destroyed from elsewhere; the result is then
  // cancelResult.
  RunModalLoop([&] { return data->answered || !IsWindow(box); });
  int result = data->answered ? data->result : data->cancelResult;
  // The owner is enabled before the box is destroyed, so that it can take the activation back. It
  // is checked again because it may have been destroyed during the loop.
  if (ownerWasEnabled && IsWindow(ownerTop)) EnableWindow(ownerTop, true);
  if (IsWindow(box)) DestroyWindow(box);
  if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
  return result;
}

}  // namespace handset
