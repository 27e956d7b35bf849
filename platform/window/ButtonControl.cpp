// Push buttons, check boxes, radio buttons and group boxes; a click tells the parent.
#include "WindowSystem.h"

namespace handset::windows {

namespace {

// Serves all button kinds with one window procedure that tells them apart by the low four style
// bits. A tap by caption and the return key both end in kBmClick, which settles the check state
// first and then notifies the parent. That state lives in the ButtonData attached at creation,
// which also adds it to the window's description.
uint32_t Kind(WindowHandle w) { return static_cast<uint32_t>(GetWindowLong(w, kGwlStyle)) & 0xF; }

// Drops every ampersand, so "&Save" and "Save" compare as equal.
std::u16string Plain(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u'&') out += c;
  return out;
}

struct ButtonData : ControlData {
  uintptr_t check = kBstUnchecked;
  bool pressed = false;  // a touch went down on it and has not been lifted

  void Describe(WindowHandle self, JsonValue& out) override {
    switch (Kind(self)) {
      case kBsCheckBox:
      case kBsAutoCheckBox: out["kind"] = "checkbox"; out["checked"] = check == kBstChecked; break;
      case kBsRadioButton:
      case kBsAutoRadioButton: out["kind"] = "radio"; out["checked"] = check == kBstChecked; break;
      case kBsGroupBox: out["kind"] = "groupbox"; break;
      case kBsOwnerDraw: {
        Rect r;
        GetClientRect(self, &r);
        // A button held down by a touch is drawn pressed.
        out["drawn"] = DrawOwnerItem(self, 0, (GetFocus() == self ? kOdsFocus : 0) | (pressed ? kOdsSelected : 0), r, 0,
                                     kOdtButton);
        break;
      }
    }
  }

  // The picture an owner-drawn button shows first: its name on the screen when it has no text.
  static std::u16string DrawnPicture(WindowHandle self) {
    Rect r;
    GetClientRect(self, &r);
    // Draws the item afresh, without focus, and takes the first operation that names a picture or
    // an image; the result is empty if none does.
    JsonValue drawn = DrawOwnerItem(self, 0, 0, r, 0, kOdtButton);
    for (const JsonValue& op : drawn["drawing"].Items()) {
      if (op.Has("picture")) return op["picture"].AsText();
      if (op.Has("image")) return op["image"].AsText();
    }
    return {};
  }

  bool Tap(WindowHandle self, const std::u16string& text) override {
    if (Kind(self) == kBsGroupBox) return false;
    const std::u16string own = Plain(GetWindowText(self));
    // Only an owner-drawn button without a caption is matched by its picture, and then exactly,
    // ampersands included. Any other button is matched by its caption.
    if (own.empty() && Kind(self) == kBsOwnerDraw) {
      if (DrawnPicture(self) != text) return false;
    } else if (own != Plain(text)) {
      return false;
    }
    SetFocus(self);
    SendMessage(self, kBmClick);
    return true;
  }
};

intptr_t ButtonProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<ButtonData>());
    return 0;
  }
  auto data = DataOf<ButtonData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kBmGetCheck:
      return static_cast<intptr_t>(data->check);
    case kBmSetCheck:
      data->check = wParam;
      WindowTable::Get().Touch();
      return 0;
    case kBmClick: {
      uint32_t kind = Kind(window);
      if (kind == kBsAutoCheckBox) {
        data->check = data->check == kBstChecked ? kBstUnchecked : kBstChecked;
      } else if (kind == kBsAutoRadioButton) {
        // The radio buttons of one parent form a group: one of them is checked.
        for (WindowHandle sibling : ChildWindows(GetParent(window))) {
          if (sibling != window && Kind(sibling) == kBsAutoRadioButton &&
              EqualsNoCase(GetClassName(sibling), kButtonClass))
            SendMessage(sibling, kBmSetCheck, kBstUnchecked);
        }
        data->check = kBstChecked;
      }
      WindowTable::Get().Touch();
      CommandParent(window, kBnClicked);
      return 0;
    }
    case kWmKeyDown:
      if (wParam == kVkReturn) SendMessage(window, kBmClick);
      return 0;
    // A touch presses the button; lifting it on the button clicks it, lifting it
    // elsewhere lets go without a click.
    case kWmLButtonDown:
      if (Kind(window) == kBsGroupBox) return 0;
      data->pressed = true;
      WindowTable::Get().Touch();
      SetFocus(window);
      return 0;
    case kWmLButtonUp: {
      if (!data->pressed) return 0;
      data->pressed = false;
      WindowTable::Get().Touch();
      Rect r;
      GetClientRect(window, &r);
      if (Contains(r, ParamPoint(lParam))) SendMessage(window, kBmClick);
      return 0;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterButtonClass() {
  WindowClass c;
  c.procedure = ButtonProcedure;
  c.className = kButtonClass;
  RegisterClass(c);
}

}  // namespace handset::windows
