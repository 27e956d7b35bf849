// The list view in report mode: columns, rows with subitems, selection, focus, the
// selection mark, check boxes (state images 1 and 2), owner-drawn rows, and the keys.
#include <algorithm>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

constexpr int kRowHeight = kListRowHeight;
constexpr size_t kDescribedRows = 500;  // a screen never shows more; the rest is left out

// Rows hold their texts by column index, so a column here is just the heading and the width that
// layout, hit testing and key scrolling add up.
struct Column {
  std::u16string text;
  int width = 0;
  int format = kLvcfmtLeft;
};

// `cells[0]` is the row's own text and later entries are its subitems. Insertion pushes one cell
// and nothing shrinks the vector, so `cells[0]` exists, which the sorted insert relies on; a row
// may still have fewer cells than there are columns. `state` packs the selected and focused bits
// together with the state image number, which starts at bit 12.
struct Row {
  std::vector<std::u16string> cells;
  uint32_t state = 0;
  int image = 0;
  intptr_t param = 0;
};

// A marker address that is compared and must not be read through. Text given as this pointer is
// stored as an empty string.
const char16_t* const kTextCallback = reinterpret_cast<const char16_t*>(-1);

// Where the parts of the list lie in its client area: the header, the rows that show,
// the columns (scrolled sideways as a whole with the header when they are wider than the
// list) and the scroll bars.
struct ListLayout {
  int width = 0, height = 0;  // the client area
  int header = 0;             // the header's height
  int content = 0;            // the width of the columns (and the check boxes)
  int shownWidth = 0;         // the width the rows show, beside a vertical bar
  int rowsHeight = 0;         // the height the rows show, above a horizontal bar
  // Stays at least 1 even when the list is lower than one row, so paging moves by a row and the
  // scroll limits make sense.
  int shownRows = 1;
  bool vbar = false, hbar = false;
  Rect RowsArea() const { return Rect{0, header, shownWidth, header + rowsHeight}; }
  // The vertical bar starts under the header and ends where the rows end; the horizontal one ends
  // at `shownWidth`. When both show, the corner between them belongs to neither.
  Rect VBar() const { return Rect{width - kScrollBarWidth, header, width, header + rowsHeight}; }
  Rect HBar() const { return Rect{0, height - kScrollBarWidth, shownWidth, height}; }
};

// The state of one list window and the work done on it. The window procedure turns messages into
// calls here. Changes to selection, focus and check marks made by touch, keys or messages go
// through SetState, which tells the parent, while scrolling goes through Scroll, which keeps the
// position in range. Layout is worked out from the window, columns and rows whenever it is needed,
// so nothing has to be refreshed after a change. The parent runs its own code during a
// notification and may change the rows or destroy the window.
struct ListViewData : ControlData {
  std::vector<Column> columns;
  std::vector<Row> rows;
  uint32_t extended = 0;
  int selectionMark = -1;
  // Indexed by the list kind in wParam, 0 to 2. The handles are only kept and handed back; nothing
  // here destroys them.
  ImageListHandle images[3] = {};
  int top = 0;      // the first row shown
  int scrollX = 0;  // how far the columns are scrolled to the left
  // A touch under way: where it went down, the row it found selected there, and the
  // scroll position then.
  struct Press {
    bool down = false;
    bool dragged = false;
    Point at;
    ControlHit hit;
    bool wasSelected = false;
    int top = 0, scrollX = 0;
  } press;

  // Indexes come from callers and from before notifications, so they are tested with this before a
  // row is read.
  bool Valid(int i) const { return i >= 0 && i < static_cast<int>(rows.size()); }

  void Describe(WindowHandle self, JsonValue& out) override;
  bool Tap(WindowHandle self, const std::u16string& text) override;
  ControlHit HitTest(WindowHandle self, Point client) override;

  // Settles which scroll bars show and what room they leave. Style, columns, rows and client size
  // are read afresh, so a result goes stale as soon as one of them changes.
  ListLayout LayOut(WindowHandle self) const {
    ListLayout l;
    Rect client;
    GetClientRect(self, &client);
    const uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
    l.width = client.Width();
    l.height = client.Height();
    l.header = (style & kLvsNoColumnHeader) || columns.empty() ? 0 : kListHeaderHeight;
    if (style & kLvsOwnerDrawFixed) {
      // Zero keeps a horizontal bar from being called for; the real width is filled in once it is
      // known whether a vertical bar takes some of it.
      l.content = 0;  // an owner draws its rows as wide as the list
    } else {
      l.content = (extended & kLvsExCheckBoxes) ? kListCheckWidth : 0;
      for (const auto& c : columns) l.content += c.width;
    }
    const int count = static_cast<int>(rows.size());
    // A bar takes room from the other direction, which may call for the other bar.
    for (int round = 0; round < 2; ++round) {
      l.shownWidth = l.width - (l.vbar ? kScrollBarWidth : 0);
      l.rowsHeight = std::max(0, l.height - l.header - (l.hbar ? kScrollBarWidth : 0));
      l.hbar = l.content > l.shownWidth;
      l.vbar = count * kRowHeight > l.rowsHeight;
    }
    // The last round may have switched a bar on after measuring, so both sizes are taken again
    // from the final flags.
    l.shownWidth = l.width - (l.vbar ? kScrollBarWidth : 0);
    if (style & kLvsOwnerDrawFixed) l.content = l.shownWidth;
    l.rowsHeight = std::max(0, l.height - l.header - (l.hbar ? kScrollBarWidth : 0));
    l.shownRows = std::max(1, l.rowsHeight / kRowHeight);
    return l;
  }

  // Keeps the scroll positions inside what there is to scroll.
  void Clamp(const ListLayout& l) {
    // With 30 rows and 8 shown, `top` may be at most 22. When everything fits the limit would be
    // negative; the inner max makes it 0, since std::clamp needs its upper bound not to lie below
    // its lower one.
    top = std::clamp(top, 0, std::max(0, static_cast<int>(rows.size()) - l.shownRows));
    scrollX = std::clamp(scrollX, 0, std::max(0, l.content - l.shownWidth));
  }
  // Callers may pass positions out of range, as paging and dragging do; they are stored and then
  // clamped. Touch is called only when the clamped result differs, so pushing against an end
  // changes nothing.
  void Scroll(WindowHandle self, int newTop, int newX) {
    const int oldTop = top, oldX = scrollX;
    top = newTop;
    scrollX = newX;
    Clamp(LayOut(self));
    if (top != oldTop || scrollX != oldX) WindowTable::Get().Touch();
  }
  // Scrolls by the least that brings the row into view. With `top` 0 and 5 rows shown, row 7 gives
  // 7 - 5 + 1 = 3, so rows 3 to 7 show; a row above the view becomes the top one.
  void EnsureVisible(WindowHandle self, int i) {
    if (!Valid(i)) return;
    const ListLayout l = LayOut(self);
    int t = top;
    if (i < t) t = i;
    if (i >= t + l.shownRows) t = i - l.shownRows + 1;
    Scroll(self, t, scrollX);
  }
  // The column edges, from the left of the content.
  std::vector<int> ColumnStarts() const {
    std::vector<int> starts;
    int x = (extended & kLvsExCheckBoxes) ? kListCheckWidth : 0;
    for (const auto& c : columns) {
      starts.push_back(x);
      x += c.width;
    }
    return starts;
  }
  void OnTouchDown(WindowHandle self, Point at);
  void OnTouchMove(WindowHandle self, Point at);
  void OnTouchUp(WindowHandle self, Point at);

  // Reports a row's state to the parent. The struct is a local, so the pointer passed on is good
  // only during the call. For an index that is not a row, `param` stays 0.
  void Notify(WindowHandle self, int32_t code, int item, uint32_t newState, uint32_t oldState) {
    ListViewNotify n{};
    n.item = item;
    n.newState = newState;
    n.oldState = oldState;
    n.changed = kLvifState;
    if (Valid(item)) n.param = rows[item].param;
    NotifyParent(self, code, &n.header);
  }

  // Sets state bits of one row and tells the parent when they changed.
  void SetState(WindowHandle self, int i, uint32_t state, uint32_t mask) {
    if (!Valid(i)) return;
    uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
    // Other rows give up the selection before this one takes it, each with its own notification.
    // The nested calls pass state 0, so they never enter these loops and the recursion stops at
    // one level.
    if ((mask & kLvisSelected) && (state & kLvisSelected) && (style & kLvsSingleSel)) {
      for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        if (k != i && (rows[k].state & kLvisSelected)) SetState(self, k, 0, kLvisSelected);
    }
    // Focus is held by one row at a time whatever the style, unlike selection, which is exclusive
    // only under kLvsSingleSel.
    if ((mask & kLvisFocused) && (state & kLvisFocused)) {
      for (int k = 0; k < static_cast<int>(rows.size()); ++k)
        if (k != i && (rows[k].state & kLvisFocused)) SetState(self, k, 0, kLvisFocused);
    }
    uint32_t old = rows[i].state;
    uint32_t now = (old & ~mask) | (state & mask);
    // Setting what is already set ends here: no notification goes out and the selection mark stays
    // where it is.
    if (now == old) return;
    // The new state is stored before the parent is told, so a handler that asks the list for the
    // row's state gets the new value.
    rows[i].state = now;
    if ((now & kLvisSelected) && !(old & kLvisSelected)) selectionMark = i;
    WindowTable::Get().Touch();
    Notify(self, kLvnItemChanged, i, now, old);
  }

  int Focused() const {
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      if (rows[i].state & kLvisFocused) return i;
    return -1;
  }

  // The image number sits from bit 12 up, so 0x2000 >> 12 is 2, checked. Checked becomes 1;
  // anything else, including a row with no image yet, becomes 2. Going through SetState makes the
  // parent hear of it. The index is not tested here.
  void ToggleCheck(WindowHandle self, int i) {
    uint32_t image = (rows[i].state & kLvisStateImageMask) >> 12;
    SetState(self, i, StateImageIndex(image == 2 ? 1 : 2), kLvisStateImageMask);
  }

  // Both bits are set in one SetState call, so the chosen row yields one notification rather than
  // two. Rows selected earlier lose the selection only under kLvsSingleSel.
  void Choose(WindowHandle self, int i) {
    SetState(self, i, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
    EnsureVisible(self, i);
  }

  // What a tap on row `i` tells the owner: the click, with the row, the column and the point.
  void NotifyClick(WindowHandle self, int32_t code, int i, int column, Point at) {
    ListViewNotify n{};
    n.item = i;
    n.subItem = column < 0 ? 0 : column;
    n.point = at;
    n.changed = 0;
    if (Valid(i)) {
      n.newState = n.oldState = rows[i].state;
      n.param = rows[i].param;
    }
    NotifyParent(self, code, &n.header);
  }
};

// Maps a client point to a part, testing from the outside in: bars, header, then rows. For scroll
// bar parts the item field says which bar, 0 vertical and 1 horizontal, and the touch code depends
// on that.
ControlHit ListViewData::HitTest(WindowHandle self, Point p) {
  const ListLayout l = LayOut(self);
  const int count = static_cast<int>(rows.size());
  if (l.vbar && Contains(l.VBar(), p))
    return ControlHit{ScrollPartAt(p.y - l.header, l.rowsHeight, count, l.shownRows, top), 0, -1};
  if (l.hbar && Contains(l.HBar(), p))
    return ControlHit{ScrollPartAt(p.x, l.shownWidth, l.content, l.shownWidth, scrollX), 1, -1};
  // Takes out points beside the rows, such as the corner between two bars, and negative
  // coordinates, so the row division below starts from a point inside the list.
  if (p.x < 0 || p.x >= l.shownWidth || p.y < 0) return ControlHit{HitPart::kClient, -1, -1};
  // From here x counts from the left of the content, not of the window, so columns and check boxes
  // are found correctly when scrolled sideways.
  const int x = p.x + scrollX;
  int column = -1;
  const std::vector<int> starts = ColumnStarts();
  for (size_t c = 0; c < columns.size(); ++c)
    if (x >= starts[c] && x < starts[c] + columns[c].width) column = static_cast<int>(c);
  if (p.y < l.header) return ControlHit{HitPart::kListHeader, -1, column};
  // With `top` 5, a point two and a half rows below the header gives 5 + 2 = 7.
  const int row = top + (p.y - l.header) / kRowHeight;
  if (p.y >= l.header + l.rowsHeight || row >= count) return ControlHit{HitPart::kListEmpty, -1, -1};
  if ((extended & kLvsExCheckBoxes) && x < kListCheckWidth) return ControlHit{HitPart::kListCheckBox, row, -1};
  return ControlHit{HitPart::kListRow, row, column};
}

// Only records the touch; selecting, clicking and paging wait for the lift, because the touch may
// still turn into a drag.
void ListViewData::OnTouchDown(WindowHandle self, Point at) {
  press = Press{};
  press.down = true;
  press.at = at;
  press.hit = HitTest(self, at);
  press.top = top;
  press.scrollX = scrollX;
  if (press.hit.part == HitPart::kListRow || press.hit.part == HitPart::kListCheckBox) {
    const Row& r = rows[press.hit.item];
    // Must be noted now, since the lift selects the row before asking. The list must also have the
    // keyboard focus, so the first tap after returning from another control only selects.
    press.wasSelected = (r.state & kLvisSelected) && (r.state & kLvisFocused) && GetFocus() == self;
  }
}

// Distances are measured from where the touch went down and added to the scroll position of that
// moment, so rounding to whole rows does not pile up over many moves.
void ListViewData::OnTouchMove(WindowHandle self, Point at) {
  if (!press.down) return;
  const int dx = press.at.x - at.x, dy = press.at.y - at.y;
  // Once the slop has been passed the touch remains a drag, even if the finger comes back to where
  // it started.
  if (!press.dragged && !PastDragSlop(press.at, at)) return;
  press.dragged = true;
  const ListLayout l = LayOut(self);
  // A thumb goes the opposite way to dragged content. With 40 rows and a track 200 high, moving
  // the finger down 50 makes `dy` -50 and the top row rise by 50 * 40 / 200 = 10.
  if (press.hit.part == HitPart::kScrollThumb) {
    // Dragging a thumb moves the list as far as the thumb moves along its bar.
    if (press.hit.item == 0)
      Scroll(self, press.top - dy * static_cast<int>(rows.size()) / std::max(1, l.rowsHeight), scrollX);
    else
      Scroll(self, top, press.scrollX - dx * l.content / std::max(1, l.shownWidth));
    return;
  }
  // Dragging the rows moves them with the finger, sideways as a whole with the header.
  Scroll(self, press.top + dy / kRowHeight, press.scrollX + dx);
}

void ListViewData::OnTouchUp(WindowHandle self, Point at) {
  if (!press.down) return;
  Press p = press;
  // Cleared before anything else is called, because the parent's handlers can send this list
  // further messages; the work below uses the copy.
  press = Press{};
  if (p.dragged) return;
  const ListLayout l = LayOut(self);
  switch (p.hit.part) {
    case HitPart::kScrollBefore:
    case HitPart::kScrollAfter: {
      const int sign = p.hit.part == HitPart::kScrollBefore ? -1 : 1;
      // A touch beside the thumb moves by a full page: the rows or the width now showing. Scroll
      // clamps the last, partial page.
      if (p.hit.item == 0) Scroll(self, top + sign * l.shownRows, scrollX);
      else Scroll(self, top, scrollX + sign * l.shownWidth);
      return;
    }
    case HitPart::kListCheckBox: {
      const int i = p.hit.item;
      SetFocus(self);
      Choose(self, i);
      // Taking focus and choosing both can run the parent's code, which may have closed the window
      // or deleted the row.
      if (!IsWindow(self) || !Valid(i)) return;
      // The box toggles on any tap, whether or not the row was selected. It comes before the
      // click, so the click already carries the new check state.
      ToggleCheck(self, i);
      NotifyClick(self, kNmClick, i, -1, p.at);
      return;
    }
    case HitPart::kListRow: {
      // The first tap selects a row; a tap on the row that is already selected opens it.
      const int i = p.hit.item;
      SetFocus(self);
      Choose(self, i);
      if (!IsWindow(self) || !Valid(i)) return;
      NotifyClick(self, kNmClick, i, p.hit.subItem, p.at);
      if (!p.wasSelected || !IsWindow(self) || !Valid(i)) return;
      // In a list with check boxes the second tap flips the check instead of sending
      // kLvnItemActivate, as the Return key does too.
      if (extended & kLvsExCheckBoxes) ToggleCheck(self, i);
      else NotifyClick(self, kLvnItemActivate, i, p.hit.subItem, p.at);
      return;
    }
    default:
      SetFocus(self);
      return;
  }
}

// Writes the list's current look into `out`. For owner-drawn lists this runs the owner's drawing
// code for the described rows, so it can have effects beyond reading.
void ListViewData::Describe(WindowHandle self, JsonValue& out) {
  uint32_t style = static_cast<uint32_t>(GetWindowLong(self, kGwlStyle));
  out["kind"] = "listview";
  out["header"] = !(style & kLvsNoColumnHeader);
  JsonValue cols = JsonValue::Array();
  for (const auto& c : columns) {
    JsonValue col = JsonValue::Object();
    col["text"] = c.text;
    col["width"] = c.width;
    cols.Push(std::move(col));
  }
  out["columns"] = std::move(cols);
  if (extended & kLvsExCheckBoxes) out["checkboxes"] = true;
  if (extended & kLvsExFullRowSelect) out["fullrow"] = true;
  out["selectionMark"] = selectionMark;
  const bool ownerDrawn = (style & kLvsOwnerDrawFixed) != 0;
  const bool focused = GetFocus() == self;
  const ListLayout l = LayOut(self);
  // Deleting rows or widening the window does not move the scroll position, so it is brought back
  // into range before being reported or used to place rows.
  Clamp(l);
  out["rowHeight"] = kRowHeight;
  out["headerHeight"] = l.header;
  out["top"] = top;
  out["scrollX"] = scrollX;
  out["contentWidth"] = l.content;
  out["shownWidth"] = l.shownWidth;
  out["shownRows"] = l.shownRows;
  if (l.vbar) out["vscroll"] = ScrollBarValue(l.VBar(), true, static_cast<int>(rows.size()), l.shownRows, top);
  if (l.hbar) out["hscroll"] = ScrollBarValue(l.HBar(), false, l.content, l.shownWidth, scrollX);
  JsonValue list = JsonValue::Array();
  // A very long list is described around the rows that show.
  const size_t first = rows.size() <= kDescribedRows
                           ? 0
                           : static_cast<size_t>(std::clamp<long>(top - static_cast<long>(kDescribedRows) / 2, 0,
                                                                  static_cast<long>(rows.size() - kDescribedRows)));
  // Left out when the description starts at row 0. Otherwise positions in "rows" have to be raised
  // by this much to get list indexes.
  if (first > 0) out["firstRow"] = static_cast<int>(first);
  // Rows are copied first: the owner's drawing may send messages to this list.
  std::vector<Row> snapshot(rows.begin() + static_cast<long>(first),
                            rows.begin() + static_cast<long>(std::min(rows.size(), first + kDescribedRows)));
  // Kept aside with the row copies, so that rows are placed from one scroll position even if the
  // owner scrolls the list while drawing.
  const int shownTop = top;
  for (size_t k = 0; k < snapshot.size(); ++k) {
    const size_t i = first + k;
    const Row& row = snapshot[k];
    JsonValue r = JsonValue::Object();
    JsonValue cells = JsonValue::Array();
    // A list without columns still gives one cell per row, and cells a row lacks are given as
    // empty text, so the rows have equal lengths.
    for (size_t c = 0; c < std::max<size_t>(columns.size(), 1); ++c)
      cells.Push(JsonValue(c < row.cells.size() ? row.cells[c] : std::u16string()));
    r["cells"] = std::move(cells);
    if (row.state & kLvisSelected) r["selected"] = true;
    if (row.state & kLvisFocused) r["focused"] = true;
    if (extended & kLvsExCheckBoxes) r["checked"] = ((row.state & kLvisStateImageMask) >> 12) == 2;
    if (ownerDrawn) {
      // The owner is asked for a focus mark only when the list itself has the keyboard focus,
      // while "focused" above is given either way.
      uint32_t state = ((row.state & kLvisSelected) ? kOdsSelected : 0) | ((row.state & kLvisFocused) && focused ? kOdsFocus : 0);
      // Each row is drawn where it shows; rows scrolled out lie above or below the list.
      const int y = l.header + (static_cast<int>(i) - shownTop) * kRowHeight;
      Rect rect{0, y, l.shownWidth, y + kRowHeight};
      r["drawn"] = DrawOwnerItem(self, static_cast<int>(i), state, rect, row.param, kOdtListView);
    }
    list.Push(std::move(r));
  }
  out["rows"] = std::move(list);
  out["rowCount"] = static_cast<int>(rows.size());
}

// Taps the first row that has a cell exactly equal to `text`, and returns false with focus and
// selection untouched when none matches. Unlike a touch, one call goes all the way: it selects,
// clicks, and then toggles the check or activates without needing a second tap.
bool ListViewData::Tap(WindowHandle self, const std::u16string& text) {
  int match = -1;
  for (int i = 0; i < static_cast<int>(rows.size()) && match < 0; ++i) {
    for (const auto& cell : rows[i].cells)
      if (cell == text) match = i;
  }
  if (match < 0 && (GetWindowLong(self, kGwlStyle) & kLvsOwnerDrawFixed)) {
    // An owner-drawn row is found by what its owner draws.
    JsonValue d = JsonValue::Object();
    Describe(self, d);
    for (size_t i = 0; i < d["rows"].Size() && match < 0; ++i) {
      for (const auto& t : d["rows"][i]["drawn"]["texts"].Items())
        if (t["text"].AsText() == text) match = static_cast<int>(i);
    }
  }
  if (match < 0) return false;
  SetFocus(self);
  Choose(self, match);
  NotifyParent(self, kNmClick, nullptr);
  if (extended & kLvsExCheckBoxes) ToggleCheck(self, match);
  else Notify(self, kLvnItemActivate, match, rows[match].state, rows[match].state);
  return true;
}

// Creation attaches the data; without it, messages take the default handling. Cases return their
// own answer, and messages not handled here fall through to DefWindowProc at the end.
intptr_t ListViewProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<ListViewData>());
    return 0;
  }
  auto data = DataOf<ListViewData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  auto& rows = data->rows;
  switch (message) {
    case kLvmInsertColumn: {
      const auto* c = reinterpret_cast<const ListViewColumn*>(lParam);
      if (c == nullptr) return -1;
      // An index past the end appends: 99 with three columns becomes 3, and that is the value
      // returned.
      int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(data->columns.size()));
      Column col;
      // The caller's mask says which fields it filled in; the others keep the defaults and are not
      // read.
      if (c->mask & kLvcfText) col.text = c->text ? std::u16string(c->text) : std::u16string();
      if (c->mask & kLvcfWidth) col.width = c->width;
      if (c->mask & kLvcfFmt) col.format = c->format;
      data->columns.insert(data->columns.begin() + at, std::move(col));
      WindowTable::Get().Touch();
      return at;
    }
    case kLvmDeleteColumn:
      if (wParam >= data->columns.size()) return 0;
      data->columns.erase(data->columns.begin() + static_cast<int>(wParam));
      WindowTable::Get().Touch();
      return 1;
    case kLvmSetColumnWidth:
      if (wParam >= data->columns.size()) return 0;
      data->columns[wParam].width = static_cast<int>(LowWord(static_cast<uintptr_t>(lParam)));
      WindowTable::Get().Touch();
      return 1;
    case kLvmInsertItem: {
      const auto* item = reinterpret_cast<const ListViewItem*>(lParam);
      // Insertion makes whole rows, so subitems are refused here; their texts are set afterwards
      // with kLvmSetItemText.
      if (item == nullptr || item->subItem != 0) return -1;
      Row row;
      std::u16string text;
      if ((item->mask & kLvifText) && item->text && item->text != kTextCallback) text = item->text;
      row.cells.push_back(text);
      if (item->mask & kLvifParam) row.param = item->param;
      if (item->mask & kLvifImage) row.image = item->image;
      int at = std::clamp(item->item, 0, static_cast<int>(rows.size()));
      // In a sorted list the requested index is ignored. The row goes after those that are equal
      // without regard to case: "ben" put into Anna, Ben, Cara lands at 2.
      if (GetWindowLong(window, kGwlStyle) & kLvsSortAscending) {
        at = 0;
        while (at < static_cast<int>(rows.size()) && ToUpper(rows[at].cells[0]) <= ToUpper(text)) ++at;
      }
      rows.insert(rows.begin() + at, std::move(row));
      // Keeps the mark on the same row as rows move down: mark 3 and an insert at 3 gives 4. This
      // precedes setting the state, which may move the mark to the new row.
      if (data->selectionMark >= at) ++data->selectionMark;
      if ((item->mask & kLvifState) && item->stateMask) data->SetState(window, at, item->state, item->stateMask);
      // A row that came without a state image starts unchecked. The bits are written directly, so
      // the parent gets no change notification for this default.
      if ((data->extended & kLvsExCheckBoxes) && !(rows[at].state & kLvisStateImageMask))
        rows[at].state |= StateImageIndex(1);
      WindowTable::Get().Touch();
      return at;
    }
    case kLvmSetItem:
    case kLvmSetItemText: {
      auto* item = reinterpret_cast<ListViewItem*>(lParam);
      // kLvmSetItem carries the row index in the struct, kLvmSetItemText in wParam. The text
      // message also ignores the struct's mask and counts as text only.
      int index = message == kLvmSetItem ? (item ? item->item : -1) : static_cast<int>(wParam);
      if (item == nullptr || !data->Valid(index) || item->subItem < 0) return 0;
      Row& row = rows[index];
      uint32_t mask = message == kLvmSetItemText ? kLvifText : item->mask;
      if (mask & kLvifText) {
        // Setting subitem 3 on a row with one cell grows it to four, with cells 1 and 2 empty.
        if (row.cells.size() <= static_cast<size_t>(item->subItem)) row.cells.resize(item->subItem + 1);
        row.cells[item->subItem] = (item->text && item->text != kTextCallback) ? std::u16string(item->text) : u"";
      }
      // Param, image and state belong to the whole row, so they are taken only with subitem 0.
      // State goes last because its notification may change `rows`, after which the reference
      // `row` may no longer be good.
      if (item->subItem == 0) {
        if (mask & kLvifParam) row.param = item->param;
        if (mask & kLvifImage) row.image = item->image;
        if (mask & kLvifState) data->SetState(window, index, item->state, item->stateMask);
      }
      WindowTable::Get().Touch();
      return 1;
    }
    case kLvmGetItem:
    case kLvmGetItemText: {
      auto* item = reinterpret_cast<ListViewItem*>(lParam);
      int index = message == kLvmGetItem ? (item ? item->item : -1) : static_cast<int>(wParam);
      if (item == nullptr || !data->Valid(index) || item->subItem < 0) return message == kLvmGetItem ? 0 : 0;
      const Row& row = rows[index];
      uint32_t mask = message == kLvmGetItemText ? kLvifText : item->mask;
      intptr_t length = 0;
      // Without a buffer or a positive size no text is written and the length stays 0. A subitem
      // the row has no cell for reads as empty text.
      if ((mask & kLvifText) && item->text && item->textMax > 0) {
        std::u16string t = static_cast<size_t>(item->subItem) < row.cells.size() ? row.cells[item->subItem] : u"";
        StrCopy(item->text, static_cast<size_t>(item->textMax), t);
        // Measured in the caller's buffer after the copy, so it counts what was written there.
        length = static_cast<intptr_t>(StrLen(item->text));
      }
      if (mask & kLvifParam) item->param = row.param;
      if (mask & kLvifImage) item->image = row.image;
      // Only bits the caller asks for in `stateMask` come back; a zero mask gives zero.
      if (mask & kLvifState) item->state = row.state & item->stateMask;
      return message == kLvmGetItem ? 1 : length;
    }
    case kLvmDeleteItem: {
      int index = static_cast<int>(wParam);
      if (!data->Valid(index)) return 0;
      rows.erase(rows.begin() + index);
      // Mark 5 becomes 4 when row 2 goes; when the marked row itself goes, there is no mark.
      if (data->selectionMark == index) data->selectionMark = -1;
      else if (data->selectionMark > index) --data->selectionMark;
      WindowTable::Get().Touch();
      return 1;
    }
    case kLvmDeleteAllItems:
      rows.clear();
      data->selectionMark = -1;
      data->top = 0;
      WindowTable::Get().Touch();
      return 1;
    case kLvmGetItemCount:
      return static_cast<intptr_t>(rows.size());
    // Searches after `start`, so -1 begins at row 0 and passing back the last result walks on:
    // with rows 2 and 5 selected the answers are 2, 5, -1. With both flags a row needs both
    // states; with neither, the next row matches.
    case kLvmGetNextItem: {
      int start = static_cast<int>(static_cast<intptr_t>(wParam));
      uint32_t flags = static_cast<uint32_t>(LowWord(static_cast<uintptr_t>(lParam)));
      uint32_t need = ((flags & kLvniSelected) ? kLvisSelected : 0) | ((flags & kLvniFocused) ? kLvisFocused : 0);
      for (int i = std::max(start + 1, 0); i < static_cast<int>(rows.size()); ++i)
        if ((rows[i].state & need) == need) return i;
      return -1;
    }
    case kLvmSetItemState: {
      const auto* item = reinterpret_cast<const ListViewItem*>(lParam);
      if (item == nullptr) return 0;
      int index = static_cast<int>(static_cast<intptr_t>(wParam));
      // Index -1 means the change applies to all rows, with a notification for each one that
      // really changes.
      if (index == -1) {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) data->SetState(window, i, item->state, item->stateMask);
        return 1;
      }
      if (!data->Valid(index)) return 0;
      data->SetState(window, index, item->state, item->stateMask);
      return 1;
    }
    case kLvmGetItemState: {
      int index = static_cast<int>(wParam);
      return data->Valid(index) ? static_cast<intptr_t>(rows[index].state & static_cast<uint32_t>(lParam)) : 0;
    }
    case kLvmGetSelectionMark:
      return data->selectionMark;
    case kLvmSetSelectionMark: {
      int old = data->selectionMark;
      data->selectionMark = static_cast<int>(lParam);
      return old;
    }
    case kLvmSetExtendedStyle: {
      uint32_t old = data->extended;
      // A zero wParam replaces all the bits. Otherwise only masked ones change: old 0x21 with mask
      // 0x20 and value 0 leaves 0x01.
      uint32_t mask = wParam == 0 ? 0xFFFFFFFF : static_cast<uint32_t>(wParam);
      data->extended = (old & ~mask) | (static_cast<uint32_t>(lParam) & mask);
      // Gives a box to rows that have no state image when check boxes are switched on. Images
      // already there are kept, and switching off does not clear them, so checks survive being off
      // for a while.
      if ((data->extended & kLvsExCheckBoxes) && !(old & kLvsExCheckBoxes)) {
        for (auto& r : rows)
          if (!(r.state & kLvisStateImageMask)) r.state |= StateImageIndex(1);
      }
      WindowTable::Get().Touch();
      return old;
    }
    case kLvmGetExtendedStyle:
      return data->extended;
    case kLvmSetImageList: {
      if (wParam > 2) return 0;
      ImageListHandle old = data->images[wParam];
      data->images[wParam] = reinterpret_cast<ImageListHandle>(lParam);
      return reinterpret_cast<intptr_t>(old);
    }
    case kLvmEnsureVisible:
      data->EnsureVisible(window, static_cast<int>(wParam));
      return 1;
    case kWmLButtonDown:
      data->OnTouchDown(window, ParamPoint(lParam));
      return 0;
    case kWmMouseMove:
      data->OnTouchMove(window, ParamPoint(lParam));
      return 0;
    // Running the move first also turns a lift far from the touch point into a drag, so no click
    // is sent even if no move message came in between.
    case kWmLButtonUp:
      // Where the touch is lifted is the drag's last point.
      data->OnTouchMove(window, ParamPoint(lParam));
      data->OnTouchUp(window, ParamPoint(lParam));
      return 0;
    // Keeps a dialog from using the arrow keys to move between controls, so that they reach the
    // key handling below.
    case kWmGetDlgCode:
      return kDlgcWantArrows;
    case kWmKeyDown: {
      ListViewKeyDown k{};
      k.key = static_cast<uint16_t>(wParam);
      // The parent hears of the key before the list acts on it. Focus and row count are read
      // afterwards, so changes made by its handler are taken into account.
      NotifyParent(window, kLvnKeyDown, &k.header);
      if (!IsWindow(window)) return 0;
      // Handled before the check for an empty list, so headings can be scrolled even with no rows.
      // With edges 0, 100 and 250 and `scrollX` 120, right goes to 250 and left to 100.
      if (wParam == kVkLeft || wParam == kVkRight) {
        // Left and right scroll columns wider than the list sideways, a column at a time.
        const std::vector<int> starts = data->ColumnStarts();
        int x = wParam == kVkRight ? data->scrollX + 1 : 0;
        if (wParam == kVkRight) {
          x = data->scrollX + data->LayOut(window).shownWidth;  // past the end: as far as it goes
          for (int s : starts)
            if (s > data->scrollX) {
              x = s;
              break;
            }
        } else {
          // The edges rise, so the last one that is smaller wins. If none is, x stays 0, which
          // also brings the check boxes back into view.
          for (int s : starts)
            if (s < data->scrollX) x = s;
        }
        data->Scroll(window, data->top, x);
        return 0;
      }
      int focused = data->Focused();
      int count = static_cast<int>(rows.size());
      if (count == 0) return 0;
      if (wParam == kVkDown || wParam == kVkUp) {
        // With no focused row, either key starts at row 0. At the first or last row the index
        // stays put, yet Choose still scrolls that row back into view.
        int next = focused < 0 ? 0 : std::clamp(focused + (wParam == kVkDown ? 1 : -1), 0, count - 1);
        data->Choose(window, next);
      } else if (wParam == kVkReturn && focused >= 0) {
        if (data->extended & kLvsExCheckBoxes) {
          data->ToggleCheck(window, focused);
        } else {
          data->Notify(window, kLvnItemActivate, focused, rows[focused].state, rows[focused].state);
          // Activation may have closed the window, so the second notification is sent only if it
          // still exists.
          if (IsWindow(window)) NotifyParent(window, kNmReturn, nullptr);
        }
      }
      return 0;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Has to run before a list view window can be created, since creation looks the class up by name.
void RegisterListViewClass() {
  WindowClass c;
  c.procedure = ListViewProcedure;
  c.className = kListViewClass;
  RegisterClass(c);
}

}  // namespace handset::windows

namespace handset {

// Returns the cell's text by way of a fixed buffer, so longer text is limited to what fits with
// its terminator. `item.mask` need not be set, as the text message does not read it.
std::u16string ListViewGetItemText(WindowHandle list, int index, int subItem) {
  char16_t buffer[1024];
  ListViewItem item;
  item.subItem = subItem;
  item.text = buffer;
  item.textMax = 1024;
  // An index that is not a row leaves the buffer untouched, so it is made an empty string first
  // and that is what such a call returns.
  buffer[0] = 0;
  SendMessage(list, kLvmGetItemText, static_cast<uintptr_t>(index), reinterpret_cast<intptr_t>(&item));
  return buffer;
}

}  // namespace handset
