// The edit field: typed characters are appended, the erase key removes the last one; in
// number mode only digits are taken (kEsNumber), or what a phone number may hold: digits,
// "*", "#" and "+" (the numbers input mode).
#include "WindowSystem.h"

namespace handset::windows {

namespace {

// The window text itself holds the field's contents, while this data adds the input mode and the
// length limit. Each kWmChar passes the read-only, character and length checks in turn, then the
// text is replaced and the parent is told. The data is attached in kWmCreate; until then, messages
// go to the default procedure.
struct EditData : ControlData {
  intptr_t inputMode = kImSpell;
  // Counted in UTF-16 units, and applied to typed characters only.
  size_t limit = 30000;

  void Describe(WindowHandle self, JsonValue& out) override {
    uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
    if ((style & kEsNumber) || inputMode == kImNumbers) out["number"] = true;
    if (style & kEsReadOnly) out["readonly"] = true;
    if (style & kEsMultiline) out["multiline"] = true;
    // Only the length of a password reaches the description, as one asterisk per UTF-16 unit.
    if (style & kEsPassword) out["text"] = std::u16string(GetWindowTextLength(self), u'*');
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
      char16_t c = static_cast<char16_t>(wParam);
      // Tested before the control character and limit checks, so erasing works in number mode and
      // in a full field.
      if (c == kVkBack) {
        if (text.empty()) return 0;
        text.pop_back();
      } else {
        if (c < 0x20) return 0;
        const bool digit = c >= u'0' && c <= u'9';
        if ((style & kEsNumber) && !digit) return 0;
        // Both filters apply together: with kEsNumber set, "*", "#" and "+" are refused even in
        // the numbers mode.
        if (data->inputMode == kImNumbers && !digit && c != u'*' && c != u'#' && c != u'+') return 0;
        if (text.size() >= data->limit) return 0;
        text += c;
      }
      // Stored before the parent is told, so a handler of kEnChange reads the new text.
      SetWindowText(window, text);
      CommandParent(window, kEnChange);
      return 0;
    }
    case kEmSetInputMode:
      data->inputMode = lParam;
      // The mode shows up in Describe as "number", so the screen has to be described again.
      WindowTable::Get().Touch();
      return 1;
    case kEmGetInputMode:
      return data->inputMode;
    case kEmLimitText:
      // Zero restores the default limit. Text already longer than a new limit is not cut.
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
