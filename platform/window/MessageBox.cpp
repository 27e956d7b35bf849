// Message boxes: a topmost window with the text, the caption and the buttons on the soft
// keys, shown until the user answers.
#include <algorithm>

#include "handset/Dialog.h"
#include "WindowSystem.h"
#include "handset/Errors.h"

namespace handset {
namespace windows {

namespace {

constexpr std::u16string_view kMessageBoxClass = u"MessageBox";
constexpr int kBoxMargin = 8;
constexpr int kBoxPadding = 8;
constexpr int kBoxCaptionHeight = 24;
constexpr int kBoxLineHeight = 17;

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

// The lines a text takes when wrapped at `width` pixels of the screen's font: at spaces
// where it can, inside a word longer than the line, anywhere between two Chinese
// characters; a line break starts a line.
int WrappedLines(std::u16string_view text, int width) {
  int lines = 1, used = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'\n') {
      ++lines;
      used = 0;
      ++i;
      continue;
    }
    // The next piece that stays on one line: a word of the Latin range, or one other character.
    size_t end = i + 1;
    if (text[i] < 0x0250 && text[i] != u' ')
      while (end < text.size() && text[end] < 0x0250 && text[end] != u' ' && text[end] != u'\n') ++end;
    int piece = ScreenTextWidth(text.substr(i, end - i));
    if (used > 0 && used + piece > width) {
      ++lines;
      used = 0;
      if (text[i] == u' ') {
        ++i;
        continue;
      }
    }
    if (piece > width) {
      // A word longer than a line is broken where the line ends.
      for (size_t k = i; k < end; ++k) {
        int w = ScreenTextWidth(text.substr(k, 1));
        if (used > 0 && used + w > width) {
          ++lines;
          used = 0;
        }
        used += w;
      }
    } else {
      used += piece;
    }
    i = end;
  }
  return lines;
}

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

bool MessageBoxPress(WindowHandle box, int index) {
  auto data = DataOf<MessageBoxData>(box);
  if (!data || index < 0 || index >= static_cast<int>(data->buttons.size())) return false;
  data->Answer(data->buttons[static_cast<size_t>(index)].result);
  return true;
}

}  // namespace windows

using namespace windows;

int MessageBox(WindowHandle owner, std::u16string_view text, std::u16string_view caption, uint32_t type) {
  EnsureBuiltInClasses();
  static std::once_flag once;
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
      SetLastError(kErrorInvalidParameter);
      return 0;
  }
  int def = (type & kMbDefButton2) ? 1 : 0;
  data->defaultIndex = def < static_cast<int>(data->buttons.size()) ? def : 0;

  WindowHandle ownerTop = owner ? TopLevelOf(owner) : nullptr;
  // The box is as wide as the screen leaves beside its margins and as high as its text
  // wrapped at that width needs, in the middle of the work area.
  const Rect area = WorkArea();
  const int boxWidth = std::max(40, area.Width() - 2 * kBoxMargin);
  const int textWidth = boxWidth - 2 * kBoxPadding;
  const int textHeight = WrappedLines(text, textWidth) * kBoxLineHeight;
  const int boxHeight = std::min(area.Height(), kBoxCaptionHeight + textHeight + kBoxPadding);
  CreateArgs args;
  args.className = kMessageBoxClass;
  args.text = caption;
  args.style = kWsPopup;
  args.exStyle = kWsExTopmost;
  args.parent = ownerTop;
  args.x = area.left + kBoxMargin;
  args.y = area.top + (area.Height() - boxHeight) / 2;
  args.width = boxWidth;
  args.height = boxHeight;
  WindowHandle box = CreateWindowWith(args, [&](WindowObject& o) {
    o.screenKind = ScreenKind::kMessageBox;
    o.data = data;
    o.userData = 0;
  });
  if (box == nullptr) return 0;
  // The text lives in a child static so that the screen shows it like any label.
  CreateWindow(kStaticClass, text, kWsChild | kWsVisible, kBoxPadding, kBoxCaptionHeight, textWidth,
               boxHeight - kBoxCaptionHeight - kBoxPadding, box, 0xFFFF);
  bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
  if (ownerWasEnabled) EnableWindow(ownerTop, false);
  ShowWindow(box, kSwShow);
  SetFocus(box);
  RunModalLoop([&] { return data->answered || !IsWindow(box); });
  int result = data->answered ? data->result : data->cancelResult;
  if (ownerWasEnabled && IsWindow(ownerTop)) EnableWindow(ownerTop, true);
  if (IsWindow(box)) DestroyWindow(box);
  if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
  return result;
}

}  // namespace handset
