// The list box. One line high it is the handset's spin list: it shows the selected entry
// and left and right choose the previous or next one (its spinner, msctls_updown32, only
// names its buddy). Taller, it shows its entries as rows and up and down move the selection.
#include <algorithm>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

// Implements two cooperating window classes: a list box that appears as a one-line spin list or as
// scrolling rows, and a spinner that steps the list it is paired with. The client height decides
// the form each time it is asked for, so drawing, hit testing and keys follow a resize. A press
// only records the part it hit; the release acts on it. Touches, keys and taps on a text end in
// Select, which tells the parent, while messages that set or edit the list change the state
// directly and do not notify.
struct ListBoxEntry {
  std::u16string text;
  intptr_t data = 0;
};

// Taller than this, a list box shows rows.
constexpr int kOneLineHeight = 24;

// The limit itself still counts as one line: a height of 24 gives a spin list, 25 gives rows.
bool ShowsRows(WindowHandle self) {
  Rect r;
  return GetClientRect(self, &r) && r.Height() > kOneLineHeight;
}

// Counts whole rows only, and at least one, so that paging by this number always moves.
int ShownRows(WindowHandle self) {
  Rect r;
  GetClientRect(self, &r);
  return std::max(1, r.Height() / kListRowHeight);
}

struct ListBoxData : ControlData {
  std::vector<ListBoxEntry> entries;
  // Either -1 for no selection or an index into entries. Describe uses it as an index without a
  // further check, so whatever inserts or removes entries must adjust it.
  int selected = -1;
  int top = 0;  // the first row a tall list shows
  // What the press found. The release acts on this and not on its own position, so sliding off an
  // arrow before letting go still steps the list.
  ControlHit downHit;
  bool down = false;

  void Describe(WindowHandle self, JsonValue& out) override {
    const bool rows = ShowsRows(self);
    out["kind"] = rows ? "listbox" : "spinlist";
    JsonValue items = JsonValue::Array();
    for (const auto& e : entries) items.Push(JsonValue(e.text));
    out["items"] = std::move(items);
    out["selected"] = selected;
    out["text"] = selected >= 0 ? JsonValue(entries[selected].text) : JsonValue("");
    if (rows) {
      out["rowHeight"] = kListRowHeight;
      out["top"] = top;
      // HitTest uses the same condition, so the bar can be touched exactly when it is drawn.
      if (static_cast<int>(entries.size()) > ShownRows(self)) out["vscroll"] = ScrollBarValue(Bar(self), true, Count(), ShownRows(self), top);
    } else {
      out["arrowWidth"] = kSpinArrowWidth;
    }
  }

  int Count() const { return static_cast<int>(entries.size()); }
  static Rect Bar(WindowHandle self) {
    Rect r;
    GetClientRect(self, &r);
    return Rect{r.Width() - kScrollBarWidth, 0, r.Width(), r.Height()};
  }
  void Scroll(WindowHandle self, int t) {
    const int old = top;
    // The last page stays full: with 10 entries and 4 rows shown, top runs from 0 to 6. When
    // everything fits, it is 0.
    top = std::clamp(t, 0, std::max(0, Count() - ShownRows(self)));
    if (top != old) WindowTable::Get().Touch();
  }

  // A spin list's arrows lie at its two ends, the text between them; a tall list's rows
  // lie under each other, its scroll bar at the right when they do not all show.
  ControlHit HitTest(WindowHandle self, Point p) override {
    Rect r;
    GetClientRect(self, &r);
    if (!ShowsRows(self)) {
      if (p.x < kSpinArrowWidth) return ControlHit{HitPart::kSpinPrevious, -1, -1};
      if (p.x >= r.Width() - kSpinArrowWidth) return ControlHit{HitPart::kSpinNext, -1, -1};
      return ControlHit{HitPart::kSpinText, selected, -1};
    }
    // Asked before the rows, because the bar lies over their right end.
    if (Count() > ShownRows(self) && Contains(Bar(self), p))
      return ControlHit{ScrollPartAt(p.y, r.Height(), Count(), ShownRows(self), top), 0, -1};
    const int row = top + p.y / kListRowHeight;
    // The test for a negative y is needed because integer division rounds toward zero: a point
    // just above the list would otherwise count as the top row.
    if (p.y < 0 || row >= Count()) return ControlHit{HitPart::kListEmpty, -1, -1};
    return ControlHit{HitPart::kListRow, row, 0};
  }

  // Steps the spin list to the previous or next entry; the spinner wraps around, as the
  // handset's does.
  void Spin(WindowHandle self, int step) {
    if (entries.empty()) return;
    // With nothing selected, a step forward gives 0 and a step back gives -2, which wraps to the
    // last entry. With a single entry already selected, the step lands on itself and Select does
    // nothing.
    int next = selected + step;
    if (next >= Count()) next = 0;
    if (next < 0) next = Count() - 1;
    Select(self, next);
  }

  void OnTouchUp(WindowHandle self) {
    if (!down) return;
    // Cleared before anything else runs, so one press is acted on once, and a release without a
    // press is ignored.
    down = false;
    SetFocus(self);
    switch (downHit.part) {
      case HitPart::kSpinPrevious: Spin(self, -1); break;
      case HitPart::kSpinNext: Spin(self, 1); break;
      case HitPart::kListRow: Select(self, downHit.item); break;
      case HitPart::kScrollBefore: Scroll(self, top - ShownRows(self)); break;
      case HitPart::kScrollAfter: Scroll(self, top + ShownRows(self)); break;
      // The thumb, the spin text and the space below the rows only take the focus.
      default: break;
    }
  }

  bool Tap(WindowHandle self, const std::u16string& text) override {
    for (size_t i = 0; i < entries.size(); ++i) {
      // The whole text must match, case included. Of entries with equal text the first is chosen.
      // The tap counts as handled even when that entry is already selected, though no change is
      // reported then.
      if (entries[i].text != text) continue;
      SetFocus(self);
      Select(self, static_cast<int>(i));
      return true;
    }
    return false;
  }

  // Does not check the range, so callers pass a valid index. It scrolls just far enough to show
  // the row: with 4 rows and top at 2, choosing 7 moves top to 4, and choosing 1 moves it to 1.
  void Select(WindowHandle self, int index) {
    if (index == selected) return;
    selected = index;
    if (ShowsRows(self) && index >= 0) {
      const int n = ShownRows(self);
      if (index < top) Scroll(self, index);
      else if (index >= top + n) Scroll(self, index - n + 1);
    }
    WindowTable::Get().Touch();
    // Sent last, so a parent that asks for the selection while handling it gets the new one.
    CommandParent(self, kLbnSelChange);
  }
};

intptr_t ListBoxProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<ListBoxData>());
    return 0;
  }
  auto data = DataOf<ListBoxData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  auto& entries = data->entries;
  const int count = static_cast<int>(entries.size());
  // The signed comparison rejects -1, which arrives here as a huge unsigned value.
  auto valid = [&](uintptr_t i) { return static_cast<intptr_t>(i) >= 0 && static_cast<int>(i) < count; };
  switch (message) {
    case kLbAddString:
    case kLbInsertString: {
      const auto* text = reinterpret_cast<const char16_t*>(lParam);
      int at = count;
      // A negative index appends, as does an index equal to the count; anything beyond that is an
      // error.
      if (message == kLbInsertString && static_cast<intptr_t>(wParam) >= 0) {
        if (static_cast<int>(wParam) > count) return kLbErr;
        at = static_cast<int>(wParam);
      }
      entries.insert(entries.begin() + at, ListBoxEntry{text ? std::u16string(text) : std::u16string()});
      // Keeps the same entry selected: with 2 selected, inserting at 1 or 2 moves the selection to
      // 3, and inserting at 3 leaves it alone.
      if (data->selected >= at) ++data->selected;
      WindowTable::Get().Touch();
      return at;
    }
    case kLbDeleteString:
      if (!valid(wParam)) return kLbErr;
      entries.erase(entries.begin() + static_cast<int>(wParam));
      // Deleting the selected entry leaves no selection, and deleting one before it moves the
      // index down: with 3 selected, removing 1 gives 2.
      if (data->selected == static_cast<int>(wParam)) data->selected = -1;
      else if (data->selected > static_cast<int>(wParam)) --data->selected;
      WindowTable::Get().Touch();
      return static_cast<intptr_t>(entries.size());
    case kLbResetContent:
      entries.clear();
      data->selected = -1;
      WindowTable::Get().Touch();
      return 0;
    case kLbSetCurSel:
      // Clearing the selection returns kLbErr although it succeeds, as the Windows list box does.
      if (static_cast<intptr_t>(wParam) == -1) {
        data->selected = -1;
        WindowTable::Get().Touch();
        return kLbErr;
      }
      if (!valid(wParam)) return kLbErr;
      // Set directly and not through Select, so a program that changes the selection itself gets
      // no kLbnSelChange.
      data->selected = static_cast<int>(wParam);
      WindowTable::Get().Touch();
      return data->selected;
    case kLbGetCurSel:
      return data->selected;
    case kLbGetCount:
      return count;
    case kLbGetTextLen:
      return valid(wParam) ? static_cast<intptr_t>(entries[wParam].text.size()) : kLbErr;
    case kLbGetText: {
      if (!valid(wParam)) return kLbErr;
      auto* buffer = reinterpret_cast<char16_t*>(lParam);
      const auto& t = entries[wParam].text;
      // The caller's buffer holds the whole text, as the handset requires.
      if (buffer) {
        std::copy(t.begin(), t.end(), buffer);
        buffer[t.size()] = 0;
      }
      // The length leaves out the terminator, so the buffer needs one character more than this or
      // kLbGetTextLen reports.
      return static_cast<intptr_t>(t.size());
    }
    case kLbSetItemData:
      if (!valid(wParam)) return kLbErr;
      entries[wParam].data = lParam;
      return 0;
    case kLbGetItemData:
      return valid(wParam) ? entries[wParam].data : kLbErr;
    case kWmGetDlgCode:
      // RouteKey asks this for a focused control in a dialog: a list with rows keeps up and down,
      // while a spin list lets them move the focus to the next control.
      return ShowsRows(window) ? kDlgcWantArrows : 0;
    case kWmLButtonDown:
      data->down = true;
      data->downHit = data->HitTest(window, ParamPoint(lParam));
      return 0;
    case kWmLButtonUp:
      data->OnTouchUp(window);
      return 0;
    case kWmKeyDown:
      if (ShowsRows(window) && (wParam == kVkUp || wParam == kVkDown)) {
        if (count == 0) return 0;
        // With no selection, either key picks the first row. At the ends the selection stops,
        // whereas Spin wraps around.
        int next = data->selected < 0 ? 0 : data->selected + (wParam == kVkDown ? 1 : -1);
        if (next >= 0 && next < count) data->Select(window, next);
      } else if (!ShowsRows(window) && (wParam == kVkLeft || wParam == kVkRight)) {
        data->Spin(window, wParam == kVkRight ? 1 : -1);
      }
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

struct UpDownData : ControlData {
  WindowHandle buddy = nullptr;
  ControlHit downHit;
  void Describe(WindowHandle self, JsonValue& out) override {
    out["kind"] = "spinner";
    out["buddy"] = GetDlgCtrlID(buddy);
  }
  // The spinner's two arrows: its left half steps back, its right half forward.
  ControlHit HitTest(WindowHandle self, Point p) override {
    Rect r;
    GetClientRect(self, &r);
    // In a spinner 30 wide, x from 0 to 14 steps back and 15 onward steps forward.
    return ControlHit{p.x < r.Width() / 2 ? HitPart::kSpinPrevious : HitPart::kSpinNext, -1, -1};
  }
};

intptr_t UpDownProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    auto data = std::make_shared<UpDownData>();
    const auto* info = reinterpret_cast<const CreateInfo*>(lParam);
    // The buddy is the sibling just before the spinner at creation, so the list has to be created
    // first.
    if (info && (info->style & kUdsAutoBuddy)) data->buddy = GetWindow(window, kGwHwndPrev);
    SetData(window, data);
    return 0;
  }
  auto data = DataOf<UpDownData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kUdmSetBuddy: {
      WindowHandle old = data->buddy;
      data->buddy = reinterpret_cast<WindowHandle>(wParam);
      return reinterpret_cast<intptr_t>(old);
    }
    case kUdmGetBuddy:
      return reinterpret_cast<intptr_t>(data->buddy);
    case kWmLButtonDown:
      data->downHit = data->HitTest(window, ParamPoint(lParam));
      return 0;
    case kWmLButtonUp:
      // A tap on an arrow steps the buddy list, as its keys do.
      if (auto list = DataOf<ListBoxData>(data->buddy)) {
        SetFocus(data->buddy);
        // Checked again because moving the focus sends messages, and a handler may have destroyed
        // the list.
        if (IsWindow(data->buddy)) list->Spin(data->buddy, data->downHit.part == HitPart::kSpinPrevious ? -1 : 1);
      }
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterListBoxClass() {
  WindowClass c;
  c.procedure = ListBoxProcedure;
  c.className = kListBoxClass;
  RegisterClass(c);
}

void RegisterUpDownClass() {
  WindowClass c;
  c.procedure = UpDownProcedure;
  c.className = kUpDownClass;
  RegisterClass(c);
}

}  // namespace handset::windows
