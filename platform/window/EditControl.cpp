// The edit field: typed characters go in at the caret, the erase key removes the one
// before it; in number mode only digits are taken (kEsNumber), or what a phone number may
// hold: digits, "*", "#" and "+" (the numbers input mode). A tap focuses the field and
// puts the caret between the characters nearest to it; a new text puts it at the end.
#include <algorithm>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

struct EditData : ControlData {
  intptr_t inputMode = kImSpell;
  size_t limit = 30000;
  size_t caret = 0;

  // What the field shows: its text, or a star for each character of a password.
  static std::u16string Shown(WindowHandle self) {
    uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
    if (style & kEsPassword) return std::u16string(static_cast<size_t>(GetWindowTextLength(self)), u'*');
    return GetWindowText(self);
  }

  void Describe(WindowHandle self, JsonValue& out) override {
    uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
    if ((style & kEsNumber) || inputMode == kImNumbers) out["number"] = true;
    if (style & kEsReadOnly) out["readonly"] = true;
    if (style & kEsMultiline) out["multiline"] = true;
    if (style & kEsPassword) out["text"] = Shown(self);
    out["padding"] = kEditPadding;
    if (GetFocus() == self) out["caret"] = static_cast<int>(std::min<size_t>(caret, GetWindowTextLength(self)));
  }

  // The caret position nearest to a point: between the two characters whose middle lies
  // on either side of it.
  ControlHit HitTest(WindowHandle self, Point p) override {
    const std::u16string text = Shown(self);
    int x = kEditPadding;
    size_t at = 0;
    while (at < text.size()) {
      const int w = ScreenTextWidth(std::u16string_view(text).substr(at, 1));
      if (p.x < x + w / 2) break;
      x += w;
      ++at;
    }
    return ControlHit{HitPart::kEditText, static_cast<int>(at), -1};
  }
};

intptr_t EditProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<EditData>());
    return 0;
  }
  auto data = DataOf<EditData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kWmChar: {
      uint32_t style = static_cast<uint32_t>(GetWindowLong(window, kGwlStyle));
      if (style & kEsReadOnly) return 0;
      std::u16string text = GetWindowText(window);
      size_t caret = std::min(data->caret, text.size());
      char16_t c = static_cast<char16_t>(wParam);
      if (c == kVkBack) {
        if (caret == 0) return 0;
        text.erase(--caret, 1);
      } else {
        if (c < 0x20) return 0;
        const bool digit = c >= u'0' && c <= u'9';
        if ((style & kEsNumber) && !digit) return 0;
        if (data->inputMode == kImNumbers && !digit && c != u'*' && c != u'#' && c != u'+') return 0;
        if (text.size() >= data->limit) return 0;
        text.insert(caret++, 1, c);
      }
      SetWindowText(window, text);
      data->caret = caret;
      CommandParent(window, kEnChange);
      return 0;
    }
    case kWmSetText: {
      intptr_t r = DefWindowProc(window, message, wParam, lParam);
      data->caret = static_cast<size_t>(GetWindowTextLength(window));
      return r;
    }
    case kWmLButtonDown: {
      const ControlHit hit = data->HitTest(window, ParamPoint(lParam));
      SetFocus(window);
      data->caret = static_cast<size_t>(hit.item);
      WindowTable::Get().Touch();
      return 0;
    }
    case kEmSetInputMode:
      data->inputMode = lParam;
      WindowTable::Get().Touch();
      return 1;
    case kEmGetInputMode:
      return data->inputMode;
    case kEmLimitText:
      data->limit = wParam == 0 ? 30000 : static_cast<size_t>(wParam);
      return 0;
    case kWmGetDlgCode:
      return kDlgcWantChars;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterEditClass() {
  WindowClass c;
  c.procedure = EditProcedure;
  c.className = kEditClass;
  RegisterClass(c);
}

}  // namespace handset::windows
