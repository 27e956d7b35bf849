// The tree view: items with text, state images (check marks), pictures and a children
// indicator; expanding and collapsing tell the parent before and after.
#include <algorithm>
#include <map>

#include "WindowSystem.h"

namespace handset::windows {

namespace {

// Holds a tree of items in a map keyed by numeric id, with ordered id lists for the roots and for
// each item's children, and describes the shown rows as JSON. TreeProcedure attaches a TreeData at
// kWmCreate and turns later messages into calls on it. Whatever works with rows first flattens the
// tree with Visible, so a row number holds only until items are added, removed, expanded or
// collapsed. Id 0 stands for no item, and as a parent for the root level. Select and Expand notify
// the parent window, whose handler may change the tree, so items are looked up again afterwards.
constexpr size_t kDescribedItems = 500;

struct Node {
  std::u16string text;
  uint32_t state = 0;  // kTvisExpanded, kTvisSelected and the state image
  int image = 0;
  int selectedImage = 0;
  // Set by the owner. A value other than 0 lets an item without kids be expanded, so that the
  // owner can insert them when told of the expansion.
  int children = 0;
  intptr_t param = 0;
  uintptr_t parent = 0;
  // In display order.
  std::vector<uintptr_t> kids;
};

// Every id in roots or in a kids list has an entry in nodes, whose parent field names the list's
// owner. Insertion and Remove must keep both sides in step.
struct TreeData : ControlData {
  // A map keeps pointers to its other nodes valid when one is inserted or erased.
  std::map<uintptr_t, Node> nodes;
  std::vector<uintptr_t> roots;
  uintptr_t selected = 0;
  // Starts at 1 because 0 means no item. It is not reset when the tree is cleared, so an old
  // handle cannot come to name a new item.
  uintptr_t nextId = 1;
  // Indexed by the image list kind, such as kTvsilNormal or kTvsilState. The tree stores the
  // handles and does not destroy the lists.
  ImageListHandle images[3] = {};
  int top = 0;  // the first row shown
  // A touch under way: the part it went down on, and the scroll position then.
  bool down = false, dragged = false;
  Point downAt;
  ControlHit downHit;
  int downTop = 0;

  static uintptr_t Id(TreeItemHandle h) { return reinterpret_cast<uintptr_t>(h); }
  static TreeItemHandle Handle(uintptr_t id) { return reinterpret_cast<TreeItemHandle>(id); }

  Node* Find(uintptr_t id) {
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
  }
  // The parent must be 0 or an existing id, since indexing the map with an unknown id would create
  // an empty node.
  std::vector<uintptr_t>& Siblings(uintptr_t parent) { return parent ? nodes[parent].kids : roots; }

  void Remove(uintptr_t id) {
    Node* n = Find(id);
    if (!n) return;
    // Copied because each nested Remove erases its own id from the original list.
    std::vector<uintptr_t> kids = n->kids;
    for (uintptr_t k : kids) Remove(k);
    auto& sib = Siblings(nodes[id].parent);
    sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
    // The selection is dropped without a kTvnSelChanged.
    if (selected == id) selected = 0;
    nodes.erase(id);
  }

  // The items shown: roots and the children of expanded items, in display order.
  void Visible(const std::vector<uintptr_t>& level, int depth, std::vector<std::pair<uintptr_t, int>>& out) {
    // Each item comes before its children. An expanded A with children B and C, followed by a root
    // D, gives (A,0), (B,1), (C,1), (D,0).
    for (uintptr_t id : level) {
      out.push_back({id, depth});
      Node* n = Find(id);
      // A collapsed item hides its whole subtree, even descendants that are themselves marked
      // expanded.
      if (n && (n->state & kTvisExpanded)) Visible(n->kids, depth + 1, out);
    }
  }

  void Select(WindowHandle self, uintptr_t id) {
    // Selecting the same item again sends no notification. Id 0 clears the selection.
    if (id == selected) return;
    TreeViewNotify n{};
    n.oldItem.item = Handle(selected);
    n.newItem.item = Handle(id);
    if (Node* old = Find(selected)) old->state &= ~kTvisSelected;
    selected = id;
    if (Node* now = Find(id)) {
      now->state |= kTvisSelected;
      n.newItem.param = now->param;
    }
    WindowTable::Get().Touch();
    ShowSelected(self);
    // Sent last, when the state is complete, because the handler may query or change the tree.
    NotifyParent(self, kTvnSelChanged, &n.header);
  }

  bool Expand(WindowHandle self, uintptr_t id, uint32_t action) {
    Node* n = Find(id);
    if (!n) return false;
    bool expanded = (n->state & kTvisExpanded) != 0;
    // The low two bits hold the action; kTveCollapseReset is tested on its own as a modifier.
    uint32_t what = action & 0x3;
    if (what == kTveToggle) what = expanded ? kTveCollapse : kTveExpand;
    if (what == kTveExpand && expanded) return true;
    // An item already in the wanted state succeeds without notifying anyone. A collapse with reset
    // goes on regardless, as it still has children to remove.
    if (what == kTveCollapse && !expanded && !(action & kTveCollapseReset)) return true;
    if (what == kTveExpand && n->kids.empty() && n->children == 0) return false;
    TreeViewNotify note{};
    note.action = what;
    note.newItem.item = Handle(id);
    note.newItem.state = n->state;
    note.newItem.param = n->param;
    auto o = Object(self);
    if (o && o->parent) {
      note.header = NotifyHeader{self, static_cast<uintptr_t>(o->id), kTvnItemExpanding};
      // A nonzero answer from the parent vetoes the change.
      if (SendMessage(o->parent, kWmNotify, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(&note)))
        return false;
    }
    // The parent's handler may have deleted the item, so the earlier pointer cannot be relied on.
    n = Find(id);
    if (!n) return false;
    if (what == kTveExpand) n->state |= kTvisExpanded;
    else n->state &= ~kTvisExpanded;
    if (what == kTveCollapse && (action & kTveCollapseReset)) {
      // As in Remove, the loop needs a copy because the original list shrinks under it.
      std::vector<uintptr_t> kids = n->kids;
      for (uintptr_t k : kids) Remove(k);
      if (!Find(selected)) selected = 0;
    }
    WindowTable::Get().Touch();
    if (o && o->parent) {
      n = Find(id);
      note.header = NotifyHeader{self, static_cast<uintptr_t>(o->id), kTvnItemExpanded};
      // Reports the state after the change, where the first notification carried the one before.
      note.newItem.state = n ? n->state : 0;
      SendMessage(o->parent, kWmNotify, static_cast<uintptr_t>(o->id), reinterpret_cast<intptr_t>(&note));
    }
    return true;
  }

  int ShownRows(WindowHandle self) const {
    Rect client;
    GetClientRect(self, &client);
    // Counts whole rows only and never gives less than 1, so paging always moves. With 20-pixel
    // rows a height of 90 would give 4.
    return std::max(1, client.Height() / kTreeRowHeight);
  }
  void Scroll(WindowHandle self, int newTop, size_t count) {
    const int old = top;
    // The last full page is the limit: 10 rows with 4 shown allow a top of 0 to 6. If everything
    // fits, top is 0.
    top = std::clamp(newTop, 0, std::max(0, static_cast<int>(count) - ShownRows(self)));
    // Marks a change only when the position really moved, since Describe calls this as well.
    if (top != old) WindowTable::Get().Touch();
  }
  // Keeps the selected item in view.
  void ShowSelected(WindowHandle self) {
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    // Scrolls by the least amount. With top 0, 4 rows shown and the selection at row 5, t becomes
    // 5 - 4 + 1 = 2. A selection inside a collapsed item is not found, and nothing scrolls.
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i].first != selected) continue;
      const int row = static_cast<int>(i), n = ShownRows(self);
      int t = top;
      if (row < t) t = row;
      if (row >= t + n) t = row - n + 1;
      Scroll(self, t, shown.size());
      return;
    }
  }
  bool NeedsBar(WindowHandle self, size_t count) const { return static_cast<int>(count) > ShownRows(self); }

  void Describe(WindowHandle self, JsonValue& out) override {
    out["kind"] = "tree";
    if (GetWindowLong(self, kGwlStyle) & kTvsCheckBoxes) out["checkboxes"] = true;
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    // Rows may have gone since the last scroll, so top is brought back into range before it is
    // reported.
    Scroll(self, top, shown.size());
    // Depth 0 will do, as only differences between the offsets are used and depth shifts all of
    // them equally.
    RowLayout layout = Layout(self, 0);
    out["rowHeight"] = kTreeRowHeight;
    out["indent"] = kTreeIndent;
    out["stateWidth"] = layout.icon - layout.state;
    out["iconWidth"] = layout.label - layout.icon;
    out["top"] = top;
    if (NeedsBar(self, shown.size())) {
      Rect client;
      GetClientRect(self, &client);
      out["vscroll"] = ScrollBarValue(Rect{client.Width() - kScrollBarWidth, 0, client.Width(), client.Height()}, true,
                                      static_cast<int>(shown.size()), ShownRows(self), top);
    }
    JsonValue items = JsonValue::Array();
    // Starts at row 0 whatever the scroll position, and stops after kDescribedItems rows.
    for (size_t i = 0; i < shown.size() && i < kDescribedItems; ++i) {
      const Node& n = nodes[shown[i].first];
      JsonValue it = JsonValue::Object();
      it["text"] = n.text;
      it["depth"] = shown[i].second;
      // Moves the state image index down from bit 12, so 0x2000 reads as 2.
      it["state"] = static_cast<int>((n.state & kTvisStateImageMask) >> 12);
      it["image"] = n.image;
      it["children"] = n.children != 0 || !n.kids.empty();
      if (n.state & kTvisExpanded) it["expanded"] = true;
      if (shown[i].first == selected) it["selected"] = true;
      items.Push(std::move(it));
    }
    out["items"] = std::move(items);
  }

  // Where the parts of a row begin, from the left edge of the client area.
  struct RowLayout {
    // Each part reaches from its own offset to the next one; the label has no right end.
    int button, state, icon, label;
  };
  RowLayout Layout(WindowHandle self, int depth) const {
    int stateWidth = 0, iconWidth = 0, height = 0;
    if (GetWindowLong(self, kGwlStyle) & kTvsCheckBoxes) {
      // Without a state image list the check boxes are the platform's own, 13 pixels wide.
      if (!images[kTvsilState] || !ImageListGetSize(images[kTvsilState], &stateWidth, &height)) stateWidth = 13;
    }
    // Without a normal image list the width stays 0, so icon and label begin together and no point
    // hits the icon.
    if (images[kTvsilNormal]) ImageListGetSize(images[kTvsilNormal], &iconWidth, &height);
    RowLayout l;
    // With an indent of 10, a 13-pixel state image and a 16-pixel icon, depth 2 gives button 20,
    // state 30, icon 43 and label 59.
    l.button = depth * kTreeIndent;
    l.state = l.button + kTreeIndent;
    l.icon = l.state + stateWidth;
    l.label = l.icon + iconWidth;
    return l;
  }

  // The item and the part of it at a point of the client area.
  uintptr_t HitTest(WindowHandle self, Point p, uint32_t* flags) {
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    *flags = kTvhtNowhere;
    // Division rounds toward zero, so without this check a point just above the client area would
    // count as the top row.
    if (p.y < 0 || p.x < 0) return 0;
    size_t row = static_cast<size_t>(top + p.y / kTreeRowHeight);
    if (row >= shown.size()) return 0;
    RowLayout l = Layout(self, shown[row].second);
    // The first boundary to the right of the point names the part, so the order of these tests
    // matters.
    if (p.x < l.button) *flags = kTvhtOnItemIndent;
    else if (p.x < l.state) *flags = kTvhtOnItemButton;
    else if (p.x < l.icon) *flags = kTvhtOnItemStateIcon;
    else if (p.x < l.label) *flags = kTvhtOnItemIcon;
    else *flags = kTvhtOnItemLabel;
    return shown[row].first;
  }

  ControlHit HitTest(WindowHandle self, Point p) override {
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    Rect client;
    GetClientRect(self, &client);
    // Tested before the rows, because the bar covers their right end.
    if (NeedsBar(self, shown.size()) && p.x >= client.Width() - kScrollBarWidth)
      return ControlHit{ScrollPartAt(p.y, client.Height(), static_cast<int>(shown.size()), ShownRows(self), top), 0, -1};
    uint32_t flags = 0;
    uintptr_t id = HitTest(self, p, &flags);
    if (id == 0) return ControlHit{HitPart::kClient, -1, -1};
    // Must stay the same formula as in the other HitTest, which found the item by it.
    const int row = top + p.y / kTreeRowHeight;
    switch (flags) {
      case kTvhtOnItemIndent: return ControlHit{HitPart::kTreeIndent, row, -1};
      case kTvhtOnItemButton: return ControlHit{HitPart::kTreeExpander, row, -1};
      case kTvhtOnItemStateIcon: return ControlHit{HitPart::kTreeCheckBox, row, -1};
      case kTvhtOnItemIcon: return ControlHit{HitPart::kTreeIcon, row, -1};
    }
    return ControlHit{HitPart::kTreeLabel, row, -1};
  }

  // Flips an item's check box, as the touch platforms' tree does by itself when it is tapped.
  void FlipCheck(uintptr_t id) {
    // The id must exist, or the index would create a node; callers check with Find first.
    Node& n = nodes[id];
    uint32_t image = (n.state & kTvisStateImageMask) >> 12;
    // Image 1 becomes 2 and anything else, including no image, becomes 1. The other state bits are
    // kept.
    n.state = (n.state & ~kTvisStateImageMask) | StateImageIndex(image == 1 ? 2 : 1);
    WindowTable::Get().Touch();
  }

  void OnTouchDown(WindowHandle self, Point at) {
    down = true;
    dragged = false;
    downAt = at;
    // OnTouchUp acts on this part, not on the one under the finger when it is lifted.
    downHit = HitTest(self, at);
    downTop = top;
  }
  void OnTouchMove(WindowHandle self, Point at) {
    if (!down) return;
    const int dy = downAt.y - at.y;
    // Once past the slop the touch remains a drag, even if the finger returns to where it began.
    if (!dragged && !PastDragSlop(downAt, at)) return;
    dragged = true;
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    if (downHit.part == HitPart::kScrollThumb) {
      Rect client;
      GetClientRect(self, &client);
      // The thumb follows the finger, scaled from pixels to rows. Moving down 50 pixels in a
      // height of 200 with 40 rows gives dy = -50 and adds 50 * 40 / 200 = 10 rows.
      Scroll(self, downTop - dy * static_cast<int>(shown.size()) / std::max(1, client.Height()), shown.size());
    } else {
      // The content follows the finger, so moving up shows later rows. Counting from downTop keeps
      // rounding errors from adding up.
      Scroll(self, downTop + dy / kTreeRowHeight, shown.size());
    }
  }
  // A tap on the expander opens or closes the item; on the check box it selects the item
  // and flips its mark; on the picture or the text it selects the item. The owner learns of
  // each with kNmClick; GetMessagePos and the hit test tell it which part was tapped.
  void OnTouchUp(WindowHandle self) {
    if (!down) return;
    down = false;
    // A drag has already scrolled and must not also count as a tap.
    if (dragged) return;
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    const ControlHit hit = downHit;
    // A tap beside the thumb moves one page, without taking the focus or sending kNmClick.
    if (hit.part == HitPart::kScrollBefore || hit.part == HitPart::kScrollAfter) {
      const int n = ShownRows(self);
      Scroll(self, top + (hit.part == HitPart::kScrollBefore ? -n : n), shown.size());
      return;
    }
    SetFocus(self);
    if (hit.item < 0 || hit.item >= static_cast<int>(shown.size())) return;
    const uintptr_t id = shown[static_cast<size_t>(hit.item)].first;
    switch (hit.part) {
      case HitPart::kTreeExpander:
        Expand(self, id, kTveToggle);
        break;
      case HitPart::kTreeCheckBox:
        Select(self, id);
        // Select notifies the parent, which may have deleted the item. Without the check box style
        // only the selection changes.
        if (Find(id) && (GetWindowLong(self, kGwlStyle) & kTvsCheckBoxes)) FlipCheck(id);
        break;
      case HitPart::kTreeIcon:
      case HitPart::kTreeLabel:
        Select(self, id);
        break;
      default:
        return;
    }
    // The handlers run above may have destroyed the window.
    if (IsWindow(self)) NotifyParent(self, kNmClick, nullptr);
  }

  // A tap on an item's text selects it; a tap on its check box ("[x] ", "[~] " or "[ ] "
  // before the text) also flips its state picture, as the touch platforms' tree does by
  // itself; the owner learns of both through kNmClick, and the hit test of the point the
  // tap records (GetMessagePos) tells it which part was tapped.
  bool Tap(WindowHandle self, const std::u16string& text) override {
    std::u16string name = text;
    bool checkBox = false;
    // The prefix counts only in a tree with check boxes, and some text must follow it: "[x] Mail"
    // looks for "Mail".
    if ((GetWindowLong(self, kGwlStyle) & kTvsCheckBoxes) && name.size() > 4 &&
        (name.rfind(u"[x] ", 0) == 0 || name.rfind(u"[~] ", 0) == 0 || name.rfind(u"[ ] ", 0) == 0)) {
      name = name.substr(4);
      checkBox = true;
    }
    std::vector<std::pair<uintptr_t, int>> shown;
    Visible(roots, 0, shown);
    for (size_t row = 0; row < shown.size(); ++row) {
      const auto [id, depth] = shown[row];
      // Searches shown rows only; the first one with this text is tapped.
      if (nodes[id].text != name) continue;
      SetFocus(self);
      // Comes before the position is worked out, because it may scroll and change top.
      Select(self, id);
      // Where the tapped part shows once the item is in view.
      RowLayout l = Layout(self, depth);
      Rect r;
      GetWindowRect(self, &r);
      // The middle of the check box, or 4 pixels into the label.
      const int x = checkBox ? (l.state + l.icon) / 2 : l.label + 4;
      // Set before kNmClick so that the owner's hit test finds the tapped part. Row 5 with top 2
      // and 20-pixel rows lies 3 * 20 + 10 = 70 pixels below the window's top.
      SetPointerPosition(Point{r.left + x, r.top + (static_cast<int>(row) - top) * kTreeRowHeight + kTreeRowHeight / 2});
      if (checkBox && Find(id)) FlipCheck(id);
      NotifyParent(self, kNmClick, nullptr);
      return true;
    }
    return false;
  }
};

void CopyOut(const Node& n, uint32_t mask, TreeViewItem* item) {
  if ((mask & kTvifText) && item->text && item->textMax > 0) StrCopy(item->text, static_cast<size_t>(item->textMax), n.text);
  // A zero stateMask asks for all state bits.
  if (mask & kTvifState) item->state = n.state & (item->stateMask ? item->stateMask : 0xFFFFFFFF);
  if (mask & kTvifImage) item->image = n.image;
  if (mask & kTvifSelectedImage) item->selectedImage = n.selectedImage;
  // Reported as 0 or 1, not as the stored number.
  if (mask & kTvifChildren) item->children = (n.children != 0 || !n.kids.empty()) ? 1 : 0;
  if (mask & kTvifParam) item->param = n.param;
}

void CopyIn(Node& n, const TreeViewItem& item) {
  if (item.mask & kTvifText) n.text = item.text ? std::u16string(item.text) : std::u16string();
  // Only bits in stateMask change: state 0x2020 with mask 0xF000 and new state 0x1000 becomes
  // 0x1020. Unlike in CopyOut, a zero mask selects nothing.
  if (item.mask & kTvifState) n.state = (n.state & ~item.stateMask) | (item.state & item.stateMask);
  if (item.mask & kTvifImage) n.image = item.image;
  if (item.mask & kTvifSelectedImage) n.selectedImage = item.selectedImage;
  if (item.mask & kTvifChildren) n.children = item.children;
  if (item.mask & kTvifParam) n.param = item.param;
}

intptr_t TreeProcedure(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kWmCreate) {
    SetData(window, std::make_shared<TreeData>());
    return 0;
  }
  auto data = DataOf<TreeData>(window);
  if (!data) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case kTvmHitTest: {
      auto* info = reinterpret_cast<TreeViewHitTestInfo*>(lParam);
      if (info == nullptr) return 0;
      uintptr_t id = data->HitTest(window, info->point, &info->flags);
      info->item = TreeData::Handle(id);
      return static_cast<intptr_t>(id);
    }
    case kTvmInsertItem: {
      const auto* insert = reinterpret_cast<const TreeViewInsert*>(lParam);
      if (insert == nullptr) return 0;
      uintptr_t parent = (insert->parent == nullptr || insert->parent == kTviRoot) ? 0 : TreeData::Id(insert->parent);
      // Refused here because Siblings would otherwise create the missing parent.
      if (parent && !data->Find(parent)) return 0;
      Node n;
      CopyIn(n, insert->item);
      // A new item starts unselected and collapsed whatever the caller passed; selection has to go
      // through Select, which keeps the selected id in step.
      n.state &= ~(kTvisSelected | kTvisExpanded);
      n.parent = parent;
      n.kids.clear();
      uintptr_t id = data->nextId++;
      auto& siblings = data->Siblings(parent);
      size_t at = siblings.size();
      if (insert->insertAfter == kTviFirst) {
        at = 0;
      } else if (insert->insertAfter == kTviSort) {
        // Goes after siblings with an equal name, ignoring case, and relies on the siblings being
        // sorted already: "B" among "a" and "C" stops at position 1.
        at = 0;
        while (at < siblings.size() && ToUpper(data->nodes[siblings[at]].text) <= ToUpper(n.text)) ++at;
      } else if (insert->insertAfter != kTviLast && insert->insertAfter != nullptr) {
        // An insertAfter that is not among these siblings leaves the item at the end.
        auto it = std::find(siblings.begin(), siblings.end(), TreeData::Id(insert->insertAfter));
        if (it != siblings.end()) at = static_cast<size_t>(it - siblings.begin()) + 1;
      }
      data->nodes[id] = std::move(n);
      auto& sib = data->Siblings(parent);  // the map may have moved nothing, but look again
      sib.insert(sib.begin() + static_cast<long>(at), id);
      WindowTable::Get().Touch();
      return static_cast<intptr_t>(id);
    }
    case kTvmDeleteItem: {
      auto item = reinterpret_cast<TreeItemHandle>(lParam);
      // Null as well as kTviRoot empties the whole tree.
      if (item == kTviRoot || item == nullptr) {
        data->nodes.clear();
        data->roots.clear();
        data->selected = 0;
      } else {
        if (!data->Find(TreeData::Id(item))) return 0;
        data->Remove(TreeData::Id(item));
      }
      WindowTable::Get().Touch();
      return 1;
    }
    case kTvmExpand:
      return data->Expand(window, TreeData::Id(reinterpret_cast<TreeItemHandle>(lParam)), static_cast<uint32_t>(wParam)) ? 1 : 0;
    case kTvmGetCount:
      // Counts every item, including those hidden in collapsed ones.
      return static_cast<intptr_t>(data->nodes.size());
    case kTvmSetImageList: {
      // Keeps the index within the three slots of images.
      if (wParam > 2) return 0;
      ImageListHandle old = data->images[wParam];
      data->images[wParam] = reinterpret_cast<ImageListHandle>(lParam);
      return reinterpret_cast<intptr_t>(old);
    }
    case kTvmGetNextItem: {
      uintptr_t id = TreeData::Id(reinterpret_cast<TreeItemHandle>(lParam));
      // These two requests need no item, so they are answered before lParam is looked up.
      switch (wParam) {
        case kTvgnRoot: return data->roots.empty() ? 0 : static_cast<intptr_t>(data->roots.front());
        case kTvgnCaret: return static_cast<intptr_t>(data->selected);
      }
      Node* n = data->Find(id);
      if (!n) return 0;
      switch (wParam) {
        case kTvgnChild: return n->kids.empty() ? 0 : static_cast<intptr_t>(n->kids.front());
        case kTvgnParent: return static_cast<intptr_t>(n->parent);
        case kTvgnNext:
        case kTvgnPrevious: {
          auto& sib = data->Siblings(n->parent);
          auto it = std::find(sib.begin(), sib.end(), id);
          if (wParam == kTvgnNext) return (it == sib.end() || it + 1 == sib.end()) ? 0 : static_cast<intptr_t>(*(it + 1));
          return (it == sib.begin() || it == sib.end()) ? 0 : static_cast<intptr_t>(*(it - 1));
        }
      }
      return 0;
    }
    case kTvmSelectItem: {
      uintptr_t id = TreeData::Id(reinterpret_cast<TreeItemHandle>(lParam));
      // Null is allowed and clears the selection; an unknown handle is refused.
      if (id != 0 && !data->Find(id)) return 0;
      data->Select(window, id);
      return 1;
    }
    case kTvmGetItem: {
      auto* item = reinterpret_cast<TreeViewItem*>(lParam);
      if (item == nullptr) return 0;
      Node* n = data->Find(TreeData::Id(item->item));
      if (!n) return 0;
      CopyOut(*n, item->mask, item);
      return 1;
    }
    case kTvmSetItem: {
      auto* item = reinterpret_cast<const TreeViewItem*>(lParam);
      if (item == nullptr) return 0;
      Node* n = data->Find(TreeData::Id(item->item));
      if (!n) return 0;
      CopyIn(*n, *item);
      WindowTable::Get().Touch();
      return 1;
    }
    case kWmLButtonDown:
      data->OnTouchDown(window, ParamPoint(lParam));
      return 0;
    case kWmMouseMove:
      data->OnTouchMove(window, ParamPoint(lParam));
      return 0;
    case kWmLButtonUp:
      // Where the touch is lifted is the drag's last point.
      data->OnTouchMove(window, ParamPoint(lParam));
      data->OnTouchUp(window);
      return 0;
    case kWmGetDlgCode:
      return kDlgcWantArrows;
    case kWmKeyDown: {
      TreeViewNotify k{};
      k.action = static_cast<uint32_t>(wParam);
      // The parent hears of the key before the tree acts on it, and may destroy the window or
      // change the items, so the rows are gathered afterwards.
      NotifyParent(window, kTvnKeyDown, &k.header);
      if (!IsWindow(window)) return 0;
      std::vector<std::pair<uintptr_t, int>> shown;
      data->Visible(data->roots, 0, shown);
      if (shown.empty()) return 0;
      // Stays -1 when nothing is selected or the selection is hidden; Up and Down then go to the
      // first row.
      int at = -1;
      for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].first == data->selected) at = static_cast<int>(i);
      Node* n = data->Find(data->selected);
      switch (wParam) {
        case kVkDown: data->Select(window, shown[at < 0 ? 0 : std::min<size_t>(at + 1, shown.size() - 1)].first); break;
        case kVkUp: data->Select(window, shown[at <= 0 ? 0 : at - 1].first); break;
        case kVkRight:
          // The first press opens the item, and the next one moves to its first child.
          if (n && !(n->state & kTvisExpanded)) data->Expand(window, data->selected, kTveExpand);
          else if (n && !n->kids.empty()) data->Select(window, n->kids.front());
          break;
        case kVkLeft:
          // The reverse of the right key: closes an open item, otherwise moves to its parent.
          if (n && (n->state & kTvisExpanded)) data->Expand(window, data->selected, kTveCollapse);
          else if (n && n->parent) data->Select(window, n->parent);
          break;
        case kVkReturn:
          if (n) data->Expand(window, data->selected, kTveToggle);
          break;
      }
      return 0;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void RegisterTreeViewClass() {
  WindowClass c;
  c.procedure = TreeProcedure;
  c.className = kTreeViewClass;
  RegisterClass(c);
}

}  // namespace handset::windows

namespace handset {

std::u16string TreeViewGetItemText(WindowHandle tree, TreeItemHandle item) {
  char16_t buffer[kMaxTreeText];
  TreeViewItem it;
  it.mask = kTvifText | kTvifHandle;
  it.item = item;
  it.text = buffer;
  it.textMax = kMaxTreeText;
  // If the item is unknown the message writes nothing, and the result is an empty string.
  buffer[0] = 0;
  SendMessage(tree, kTvmGetItem, 0, reinterpret_cast<intptr_t>(&it));
  return buffer;
}

}  // namespace handset
