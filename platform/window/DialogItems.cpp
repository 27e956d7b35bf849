// A dialog's items by identifier: finding them, their texts and numbers, messages to them.
#include <algorithm>
#include <map>
#include <mutex>

#include "WindowSystem.h"
#include "handset/Device.h"
#include "handset/Errors.h"
#include "handset/Text.h"

namespace handset {

using namespace windows;

// The helpers turn a dialog and an identifier into a child window through one shared search, then
// pass a text or message on to that child. Only direct children are searched, and the first match
// wins when identifiers repeat. A missing item sets kErrorInvalidParameter and gives null, which
// the other helpers turn into false or 0.
WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  for (WindowHandle child : ChildWindows(dialog)) {
    auto o = Object(child);
    if (o && o->id == id) return child;
  }
  SetLastError(kErrorInvalidParameter);
  return nullptr;
}

int GetDlgCtrlID(WindowHandle window) {
  auto o = Object(window);
  return o ? o->id : 0;
}

bool SetDlgItemText(WindowHandle dialog, int id, std::u16string_view text) {
  WindowHandle item = GetDlgItem(dialog, id);
  return item != nullptr && SetWindowText(item, text);
}

bool SetDlgItemInt(WindowHandle dialog, int id, unsigned value, bool isSigned) {
  // The same bits read two ways: 0xFFFFFFFF is written as -1 when signed and as 4294967295 when
  // not.
  long long v = isSigned ? static_cast<long long>(static_cast<int>(value)) : static_cast<long long>(value);
  return SetDlgItemText(dialog, id, ToDecimal(v));
}

unsigned GetDlgItemInt(WindowHandle dialog, int id, bool* translated, bool isSigned) {
  // Cleared first so that the early returns report failure; a returned 0 alone does not tell a
  // real zero from unreadable text.
  if (translated) *translated = false;
  WindowHandle item = GetDlgItem(dialog, id);
  if (!item) return 0;
  std::u16string text = GetWindowText(item);
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && text[i] == u'-') {
    negative = true;
    ++i;
  }
  if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return 0;
  unsigned long long v = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    v = v * 10 + (text[i] - u'0');
    // Checked after each digit, so v stays far inside 64 bits however long the text is.
    if (v > 0xFFFFFFFFull) return 0;
  }
  if (translated) *translated = true;
  // A signed "-5" comes back as 0xFFFFFFFB, which the caller casts to int.
  return negative ? static_cast<unsigned>(-static_cast<long long>(v)) : static_cast<unsigned>(v);
}

intptr_t SendDlgItemMessage(WindowHandle dialog, int id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  WindowHandle item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, message, wParam, lParam) : 0;
}

}  // namespace handset
