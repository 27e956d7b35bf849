// The controls' own behaviour: list view rows and marks, owner drawing, the tree's
// items and expansion, menus edited by position, the progress bar, and descriptions.
#include <gtest/gtest.h>

#include "TestScreens.h"
#include "handset/Device.h"
#include "handset/Json.h"
#include "handset/Resources.h"
#include "handset/Text.h"
#include "handset/internal/WindowInspection.h"
#include "../WindowSystem.h"

namespace handset::testing {
namespace {

using ControlTest = WindowTest;

// A control under test and the top-level window that owns it, returned as a plain aggregate so a
// test can unpack both with a structured binding.
struct Host {
  WindowHandle top;
  WindowHandle control;
};
// Builds a visible 200 by 200 child at the client origin of a "Recording" window, whose messages
// the tests read back through Log(). `style` is added to the child and visible bits, so callers
// pass the control's own style bits.
Host Make(std::u16string_view cls, uint32_t style) {
  WindowHandle top = CreateWindow(u"Recording", u"Host", kWsVisible, kUseDefault, kUseDefault, kUseDefault, kUseDefault, nullptr);
  WindowHandle c = CreateWindow(cls, u"", kWsChild | kWsVisible | style, 0, 0, 200, 200, top, 77);
  return {top, c};
}

// Filters the shared log down to the notification codes that reached `parent`, oldest first. The
// log keeps what creation and setup caused, so a test interested in one action clears Log() before
// it.
std::vector<int32_t> Notifications(WindowHandle parent) {
  std::vector<int32_t> out;
  for (const auto& r : Log())
    if (r.window == parent && r.message == kWmNotify) out.push_back(r.notifyCode);
  return out;
}

TEST_F(ControlTest, ListViewInsertsAtPositionsAndKeepsTheSelectionMarkOnItsRow) {
  auto [top, list] = Make(kListViewClass, kLvsReport | kLvsSingleSel);
  ListViewInsertColumn(list, 0, u"Name", 100);
  ListViewInsertColumn(list, 1, u"Number", 60);
  // Both inserts name row 0, so "a" pushes "b" down to row 1. Index 99 then lies past the two rows
  // and is brought back to 2, giving a, b, c.
  EXPECT_EQ(ListViewInsertItem(list, 0, u"b"), 0);
  EXPECT_EQ(ListViewInsertItem(list, 0, u"a"), 0) << "insert at the front";
  EXPECT_EQ(ListViewInsertItem(list, 99, u"c"), 2) << "past the end appends";
  // Row 1 is "b" by now, not "a". The number goes into column 1, and a cell that was never set,
  // such as column 1 of row 0, reads as an empty text.
  ListViewSetItemText(list, 1, 1, u"13800138000");
  EXPECT_EQ(ListViewGetItemText(list, 1, 0), u"b");
  EXPECT_EQ(ListViewGetItemText(list, 1, 1), u"13800138000");
  EXPECT_EQ(ListViewGetItemText(list, 0, 1), u"");

  ListViewSetItemState(list, 1, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
  EXPECT_EQ(SendMessage(list, kLvmGetSelectionMark), 1);
  // Selecting row 2 takes the selection from row 1 and moves the mark along, although the focused
  // bit is not passed. The search finds row 2 both from -1, which stands for the whole list, and
  // from row 0.
  ListViewSetItemState(list, 2, kLvisSelected, kLvisSelected);
  EXPECT_EQ(SendMessage(list, kLvmGetNextItem, static_cast<uintptr_t>(-1), kLvniSelected), 2)
      << "single selection leaves one row selected";
  EXPECT_EQ(SendMessage(list, kLvmGetNextItem, 0, kLvniSelected), 2);
  // A row inserted before the mark shifts it from 2 to 3, so a caller must not hold on to a row
  // index across inserts.
  ListViewInsertItem(list, 0, u"first");
  EXPECT_EQ(SendMessage(list, kLvmGetSelectionMark), 3) << "the mark moves with its row";
  // Row 3 is the marked row. Deleting it leaves no mark (-1) instead of passing the mark to a
  // neighbour, and three of the four rows remain.
  SendMessage(list, kLvmDeleteItem, 3);
  EXPECT_EQ(SendMessage(list, kLvmGetSelectionMark), -1);
  EXPECT_EQ(ListViewGetItemCount(list), 3);
  EXPECT_EQ(SendMessage(list, kLvmDeleteItem, 7), 0) << "no such row";
  SendMessage(list, kLvmDeleteAllItems);
  EXPECT_EQ(ListViewGetItemCount(list), 0);
}

TEST_F(ControlTest, SortedListPlacesRowsByText) {
  auto [top, list] = Make(kListViewClass, kLvsReport | kLvsSortAscending);
  // Each insert asks for row 0, which without sorting would give the reverse of the insertion
  // order. The sort style overrides the requested position.
  for (const char16_t* t : {u"tmail.exe", u"Device.exe", u"shell32.exe", u"gwes.exe"}) ListViewInsertItem(list, 0, t);
  std::vector<std::u16string> got;
  for (int i = 0; i < ListViewGetItemCount(list); ++i) got.push_back(ListViewGetItemText(list, i, 0));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"Device.exe", u"gwes.exe", u"shell32.exe", u"tmail.exe"}));
}

TEST_F(ControlTest, ListViewKeysMoveSelectionActivateAndToggleChecks) {
  auto [top, list] = Make(kListViewClass, kLvsReport | kLvsSingleSel);
  ListViewInsertColumn(list, 0, u"Name", 100);
  ListViewInsertItem(list, 0, u"a");
  ListViewInsertItem(list, 1, u"b");
  // Keys go to the window with the focus, so the list needs it before any key is pressed.
  SetFocus(list);
  Log().clear();
  // Three downs on two rows run past the end on purpose: the mark must rest on row 1. Return then
  // activates that row. The keys are only queued here and take effect in DrainQueue.
  for (uint32_t k : {kVkDown, kVkDown, kVkDown, kVkReturn}) PressKey(k);
  DrainQueue();
  EXPECT_EQ(SendMessage(list, kLvmGetSelectionMark), 1) << "down stops at the last row";
  auto codes = Notifications(top);
  // Moving the selection may send notifications of its own, so the test looks for the activation
  // code among the others and does not compare the whole list.
  EXPECT_NE(std::find(codes.begin(), codes.end(), kLvnItemActivate), codes.end());

  // With check boxes on, the same Return key toggles the mark of the focused row 1, while a tap on
  // the text "a" ticks row 0.
  SendMessage(list, kLvmSetExtendedStyle, kLvsExCheckBoxes, kLvsExCheckBoxes);
  EXPECT_FALSE(ListViewGetCheckState(list, 0));
  PressKey(kVkReturn);
  DrainQueue();
  EXPECT_TRUE(ListViewGetCheckState(list, 1)) << "the action key ticks the focused row";
  TapText(u"a");
  DrainQueue();
  EXPECT_TRUE(ListViewGetCheckState(list, 0));
  ListViewSetCheckState(list, 0, false);
  EXPECT_FALSE(ListViewGetCheckState(list, 0));
}

// Owner-drawn rows: what the owner draws in answer to kWmDrawItem is what the screen shows.
// An icon static shows the picture its text "#ID" names among its module's resources.
TEST_F(ControlTest, AnIconShowsThePictureOfItsModule) {
  // A module handle serves as an identity here, so the address of a static byte gives one that no
  // other object shares.
  static char moduleTag;
  const ModuleHandle module = reinterpret_cast<ModuleHandle>(&moduleTag);
  static constexpr PictureResource kPictures[] = {{175, u"pictures\\175.svg", 32, 32}};
  // The pictures are the fifth member of the table; the four empty ones before them keep the
  // position.
  static constexpr ResourceTable kTable = {{}, {}, {}, {}, kPictures};
  ResourceRegistration registration(module, &kTable);
  WindowHandle top = CreateWindow(kStaticClass, u"About", kWsVisible, 0, 0, 240, 300, nullptr);
  // One static control: its text and style going in, the kind and picture its description must
  // show coming out.
  struct Case {
    const char16_t* text;
    uint32_t style;
    const char* kind;
    const char* picture;  // "" for none
  } cases[] = {
      {u"#175", kSsIcon, "icon", "pictures\\175.svg"},
      {u"#176", kSsIcon, "icon", ""},      // no such picture
      {u"#17x", kSsIcon, "icon", ""},      // no identifier
      {u"#175", kSsLeft, "static", ""},    // a label that reads "#175"
  };
  for (const Case& c : cases) {
    // Passing `module` as the instance ties "#175" to the table registered above. The number alone
    // does not say which module's pictures to search.
    WindowHandle icon = CreateWindow(kStaticClass, c.text, kWsChild | kWsVisible | c.style, 8, 8, 32, 32, top, 1031,
                                     module);
    ASSERT_NE(icon, nullptr);
    const JsonValue d = windows::DescribeTopLevel(top);
    // A new control is the last of its parent's children, so its description is the last entry.
    // Destroying the icon at the end of each round keeps earlier cases out of the next
    // description.
    const JsonValue& control = d["controls"][d["controls"].Items().size() - 1];
    EXPECT_EQ(control["kind"].AsString(), c.kind) << Utf16ToUtf8(c.text);
    EXPECT_EQ(control["picture"].AsString(), c.picture) << Utf16ToUtf8(c.text);
    DestroyWindow(icon);
  }
}

TEST_F(ControlTest, AnHtmlViewShowsItsMarkupToTheScreenAndItsTextToTheTextScreen) {
  WindowHandle top = CreateWindow(kStaticClass, u"Page", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle view = CreateWindow(kHtmlViewClass, u"Hello 世界", kWsChild | kWsVisible, 0, 0, 240, 300, top, 7);
  ASSERT_NE(view, nullptr);
  // The script element is there to show that its body stays out of the plain text: "html" returns
  // the markup unchanged, while "text" holds neither tags nor "x()".
  const std::u16string html = u"<p>Hello <b>世界</b><script>x()</script></p>";
  // wParam is the length in UTF-16 units and lParam the address of the markup. The refused null
  // call that follows must leave this markup in place, as the description below confirms.
  EXPECT_EQ(SendMessage(view, kHvmSetHtml, html.size(), reinterpret_cast<intptr_t>(html.c_str())), 1);
  EXPECT_EQ(SendMessage(view, kHvmSetHtml, 0, 0), 0) << "no markup is refused";
  JsonValue d = windows::DescribeTopLevel(top);
  const JsonValue& c = d["controls"][0];
  EXPECT_EQ(c["kind"].AsString(), "html");
  EXPECT_EQ(c["html"].AsText(), html);
  EXPECT_EQ(c["text"].AsText(), u"Hello 世界");
}

// Painting: kWmPaint comes when the drawing is due, and what the window draws between
// BeginPaint and EndPaint is its display list; owner-drawn buttons draw theirs too.
constexpr PictureResource kPaintPictures[] = {{160, u"pictures\\160.svg", 240, 320}, {122, u"pictures\\122.svg", 28, 19}};
const ResourceTable kPaintResources{{}, {}, {}, {}, kPaintPictures};
// Counts the kWmPaint messages PainterProc receives. It lives at namespace scope because a plain
// window procedure has no captures, so the test resets it before it creates its window.
int paints = 0;
// The control ids from the low word of each kWmCommand, in order of arrival.
std::vector<uintptr_t> painterCommands;

// Paints a fixed scene of four drawing calls, of which three leave an operation because picture
// 999 does not exist. It also draws the owner-drawn button on its behalf. The tests compare the
// resulting display lists entry by entry, so the order of the calls matters.
intptr_t PainterProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == kWmCommand) painterCommands.push_back(LowWord(wp));
  if (m == kWmPaint) {
    ++paints;
    PaintInfo paint;
    DrawSurface surface = BeginPaint(w, &paint);
    DrawPicture(surface, nullptr, 160, Rect{0, 0, 240, 320});
    // The rectangle is given by its edges, but the display list stores position and size: 10, 20,
    // 30, 40 becomes [10,20,20,20]. With red in the lowest byte, 0x0000FF comes out as "#ff0000".
    FillRect(surface, Rect{10, 20, 30, 40}, 0x0000FF);
    SetTextColor(surface, 0xFF0000);
    DrawText(surface, u"病毒扫描", Rect{4, 50, 100, 70}, kDtCenter);
    DrawPicture(surface, nullptr, 999, Rect{0, 0, 1, 1});  // unknown: nothing drawn
    EndPaint(w, &paint);
    return 0;
  }
  if (m == kWmDrawItem) {
    // For kWmDrawItem, lParam carries the address of the draw record. Its surface belongs to the
    // item being drawn, so no BeginPaint is needed here.
    auto* d = reinterpret_cast<DrawItemInfo*>(lp);
    DrawPicture(d->surface, nullptr, 122, d->rect);
    return 1;
  }
  return DefWindowProc(w, m, wp, lp);
}

TEST_F(ControlTest, APaintedWindowShowsItsDisplayListAndPaintsAgainOnlyWhenDue) {
  // Registered under the null module, the same one PainterProc passes to DrawPicture.
  static ResourceRegistration pictures(nullptr, &kPaintResources);
  WindowClass c;
  c.className = u"Painter";
  c.style = kCsHRedraw;
  c.procedure = PainterProc;
  RegisterClass(c);
  paints = 0;
  WindowHandle top = CreateWindow(u"Painter", u"Main", kWsVisible, 0, 24, 240, 270, nullptr);
  // The number 122 is both the button's command id and the id of the picture drawn on it. The
  // commands collected below are the former.
  WindowHandle button = CreateWindow(kButtonClass, u"", kWsChild | kWsVisible | kBsOwnerDraw, 2, 250, 28, 19, top, 122);
  EXPECT_TRUE(UpdateWindow(top));
  EXPECT_EQ(paints, 1) << "a new window is due for painting";
  // The values taken from `screen` below are references into it, so it has to outlive them.
  JsonValue screen = windows::DescribeTopLevel(top);
  const JsonValue& drawing = screen["drawing"];
  ASSERT_EQ(drawing.Size(), 3u) << drawing.Serialize();
  EXPECT_EQ(drawing[0]["picture"].AsString(), "pictures\\160.svg");
  EXPECT_EQ(drawing[0]["size"].Serialize(), "[240,320]");
  EXPECT_EQ(drawing[1]["fill"].AsString(), "#ff0000") << "colours are 0x00BBGGRR";
  EXPECT_EQ(drawing[1]["rect"].Serialize(), "[10,20,20,20]");
  EXPECT_EQ(drawing[2]["text"].AsText(), u"病毒扫描");
  EXPECT_EQ(drawing[2]["colour"].AsString(), "#0000ff");
  EXPECT_EQ(drawing[2]["align"].AsString(), "center");
  const JsonValue& drawn = screen["controls"][0]["drawn"]["drawing"];
  ASSERT_EQ(drawn.Size(), 1u);
  EXPECT_EQ(drawn[0]["picture"].AsString(), "pictures\\122.svg");
  EXPECT_EQ(drawn[0]["rect"].Serialize(), "[0,0,28,19]") << "the button draws in its own client area";
  // A button without a text is tapped by the name of its picture.
  painterCommands.clear();
  // No button shows this picture, so this tap must produce no command. Only the next one does,
  // which leaves a single 122 in the list.
  TapText(u"pictures\\123.svg");
  TapText(u"pictures\\122.svg");
  DrainQueue();
  EXPECT_EQ(painterCommands, std::vector<uintptr_t>{122});

  windows::DescribeTopLevel(top);
  // The height goes from 270 to 200 while the width stays 240, so kCsHRedraw does not apply.
  MoveWindow(top, 0, 24, 240, 200);
  windows::DescribeTopLevel(top);
  EXPECT_EQ(paints, 1) << "neither a description nor a change of height alone paints again";
  MoveWindow(top, 0, 24, 200, 200);
  // No UpdateWindow comes between the move and the count: describing the window sends the paint
  // that is due, once.
  windows::DescribeTopLevel(top);
  EXPECT_EQ(paints, 2) << "the class redraws on a change of width";
  EXPECT_TRUE(InvalidateRect(top, nullptr, true));
  EXPECT_TRUE(UpdateWindow(top));
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(windows::DescribeTopLevel(top)["drawing"].Size(), 3u) << "a new paint replaces the old drawing";

  // This record never went through BeginPaint, and the paint of `top` has already ended, so there
  // is nothing to close.
  PaintInfo stray;
  EXPECT_FALSE(EndPaint(top, &stray)) << "no paint under way";
  EXPECT_EQ(BeginPaint(top, nullptr), nullptr);
  EXPECT_FALSE(InvalidateRect(nullptr, nullptr, false));
  // A window that does not paint draws nothing and is not asked again and again.
  WindowHandle plain = CreateWindow(kStaticClass, u"x", kWsVisible, 0, 0, 10, 10, nullptr);
  EXPECT_FALSE(windows::DescribeTopLevel(plain).Has("drawing"));
  // A window object starts with needsPaint set. Describing the window clears it even though
  // nothing was drawn; otherwise every description would ask again.
  EXPECT_FALSE(windows::Object(plain)->needsPaint);
  DestroyWindow(button);
}

TEST_F(ControlTest, OwnerDrawnRowsShowWhatTheOwnerDraws) {
  WindowClass c;
  c.className = u"Drawer";
  c.procedure = [](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == kWmDrawItem) {
      auto* d = reinterpret_cast<DrawItemInfo*>(lp);
      // Only a selected row gets the highlight fill. Row 1 is selected below and row 0 is not,
      // which is why their "highlighted" flags differ.
      if (d->state & kOdsSelected) FillRect(d->surface, d->rect, GetSysColor(kColorHighlight));
      // Item ids count from 0 and the drawn number from 1, so row 0 draws "1". It is drawn before
      // the name and therefore comes first in "texts".
      DrawText(d->surface, ToDecimal(d->itemId + 1), d->rect, kDtLeft);
      DrawText(d->surface, ListViewGetItemText(d->item, d->itemId, 0), d->rect, kDtLeft);
      return 1;
    }
    return DefWindowProc(w, m, wp, lp);
  };
  RegisterClass(c);
  WindowHandle top = CreateWindow(u"Drawer", u"Main", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle list = CreateWindow(kListViewClass, u"", kWsChild | kWsVisible | kLvsReport | kLvsOwnerDrawFixed, 0, 0,
                                   240, 300, top, 40065);
  ListViewInsertColumn(list, 0, u"Path", 240);
  ListViewInsertItem(list, 0, u"病毒扫描");
  ListViewInsertItem(list, 1, u"来电防火墙");
  ListViewSetItemState(list, 1, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
  JsonValue screen = windows::DescribeTopLevel(top);
  const JsonValue& rows = screen["controls"][0]["rows"];
  ASSERT_EQ(rows.Size(), 2u);
  EXPECT_EQ(rows[0]["drawn"]["texts"][0]["text"].AsString(), "1");
  EXPECT_EQ(rows[0]["drawn"]["texts"][1]["text"].AsText(), u"病毒扫描");
  EXPECT_FALSE(rows[0]["drawn"]["highlighted"].AsBool());
  EXPECT_TRUE(rows[1]["drawn"]["highlighted"].AsBool());
  // A tap finds an owner-drawn row by a drawn text too.
  TapText(u"1");
  // "1" is not the text of any item, only something the owner drew. The tap moves the mark from
  // row 1 back to row 0.
  DrainQueue();
  EXPECT_EQ(SendMessage(list, kLvmGetSelectionMark), 0);
}

TEST_F(ControlTest, TreeKeepsSortedChildrenStateImagesAndAsksBeforeExpanding) {
  // These two are static so that the window procedure below, a lambda without captures, can reach
  // them.
  static bool veto = false;
  static std::vector<int32_t> codes;
  WindowClass c;
  c.className = u"TreeHost";
  c.procedure = [](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    // The code is recorded before the procedure answers, so a vetoed expansion leaves an entry
    // too. That is why the test clears `codes` before the expansion that is meant to succeed.
    if (m == kWmNotify) codes.push_back(reinterpret_cast<NotifyHeader*>(lp)->code);
    // A nonzero answer to the "expanding" notification refuses the expansion, and kTvmExpand then
    // returns 0.
    if (m == kWmNotify && reinterpret_cast<NotifyHeader*>(lp)->code == kTvnItemExpanding) return veto ? 1 : 0;
    return DefWindowProc(w, m, wp, lp);
  };
  RegisterClass(c);
  WindowHandle top = CreateWindow(u"TreeHost", u"Folders", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle tree = CreateWindow(kTreeViewClass, u"Tree View", kWsChild | kWsVisible | kTvsCheckBoxes | kTvsHasButtons,
                                   0, 0, 240, 300, top, 40017);
  // Inserts one item in sorted position. `state` is the index of the state picture, which
  // StateImageIndex moves into the bits that the state mask covers. `children` states whether the
  // item can expand, apart from any children actually inserted.
  auto insert = [&](TreeItemHandle parent, const char16_t* text, uint32_t state, int children) {
    // The item's text is passed as a writable pointer, hence the local copy, which stays alive
    // until SendMessage returns.
    std::u16string t(text);
    TreeViewInsert ins;
    ins.parent = parent;
    ins.insertAfter = kTviSort;
    ins.item.mask = kTvifText | kTvifState | kTvifChildren | kTvifImage;
    ins.item.text = t.data();
    ins.item.state = StateImageIndex(state);
    ins.item.stateMask = kTvisStateImageMask;
    ins.item.children = children;
    ins.item.image = 1;
    return reinterpret_cast<TreeItemHandle>(SendMessage(tree, kTvmInsertItem, 0, reinterpret_cast<intptr_t>(&ins)));
  };
  TreeItemHandle root = insert(kTviRoot, u"\\", 1, 1);
  insert(root, u"Windows", 1, 1);
  insert(root, u"My Documents", 1, 1);
  TreeItemHandle file = insert(root, u"autorun.exe", 3, 0);
  // The children went in as Windows, My Documents, autorun.exe, but sorting makes autorun.exe the
  // first.
  TreeItemHandle first = TreeViewGetNextItem(tree, root, kTvgnChild);
  EXPECT_EQ(TreeViewGetItemText(tree, first), u"autorun.exe");
  EXPECT_EQ(TreeViewGetItemText(tree, TreeViewGetNextItem(tree, first, kTvgnNext)), u"My Documents");
  EXPECT_EQ(TreeViewGetNextItem(tree, file, kTvgnParent), root);
  EXPECT_EQ(TreeViewGetStateImage(tree, file), 3u);

  veto = true;
  EXPECT_EQ(SendMessage(tree, kTvmExpand, kTveExpand, reinterpret_cast<intptr_t>(root)), 0);
  veto = false;
  codes.clear();
  EXPECT_EQ(SendMessage(tree, kTvmExpand, kTveExpand, reinterpret_cast<intptr_t>(root)), 1);
  EXPECT_EQ(codes, (std::vector<int32_t>{kTvnItemExpanding, kTvnItemExpanded}));
  EXPECT_EQ(SendMessage(tree, kTvmExpand, kTveExpand, reinterpret_cast<intptr_t>(file)), 0)
      << "an item without children does not expand";

  JsonValue d = windows::DescribeTopLevel(top);
  const JsonValue& items = d["controls"][0]["items"];
  // The rows come in display order, so entry 0 is the root and entry 1 is autorun.exe with its
  // depth of 1 and state picture 3.
  ASSERT_EQ(items.Size(), 4u) << "the root and its three children show";
  EXPECT_EQ(items[1]["depth"].AsInt(), 1);
  EXPECT_EQ(items[1]["state"].AsInt(), 3);

  // A tap on a check box flips the state picture and selects the item; the owner hears of it.
  codes.clear();
  // The bracket prefix aims the tap at the check box rather than the label. The item went in with
  // state picture 3, so the tap brings it to 1.
  TapText(u"[ ] autorun.exe");
  DrainQueue();
  EXPECT_EQ(TreeViewGetStateImage(tree, file), 1u);
  EXPECT_EQ(TreeViewGetNextItem(tree, nullptr, kTvgnCaret), file);
  EXPECT_NE(std::find(codes.begin(), codes.end(), kNmClick), codes.end());
  TapText(u"Windows");
  DrainQueue();
  // Two steps on from autorun.exe, past My Documents, lies Windows.
  TreeItemHandle windowsItem = TreeViewGetNextItem(tree, TreeViewGetNextItem(tree, file, kTvgnNext), kTvgnNext);
  EXPECT_EQ(TreeViewGetItemText(tree, windowsItem), u"Windows");
  EXPECT_EQ(TreeViewGetStateImage(tree, windowsItem), 1u) << "a tap on the text keeps the mark";
  EXPECT_EQ(TreeViewGetNextItem(tree, nullptr, kTvgnCaret), windowsItem);

  // The hit test names the part under a point; a tap records the point of the part it
  // chose, so the owner can tell a tap on the check box from one on the text. Rows are
  // 16 pixels; "autorun.exe" is the second row, at depth 1: indent 0-11, button 12-23,
  // check box 24-36 (no state image list: 13 pixels), then the label (no item pictures).
  struct HitCase {
    // In the tree's client coordinates. With rows of 16 pixels, y = 20 falls in row 20 / 16 = 1.
    Point point;
    uint32_t flags;
    TreeItemHandle item;
  };
  // The root has depth 0 and no indent, so its button already begins at x = 0 and (2, 2) hits it.
  // The four visible rows end at y = 63, so y = 65 hits nothing, and neither does a negative x.
  const HitCase hits[] = {
      {{5, 20}, kTvhtOnItemIndent, file},     {{15, 20}, kTvhtOnItemButton, file},
      {{30, 20}, kTvhtOnItemStateIcon, file}, {{40, 20}, kTvhtOnItemLabel, file},
      {{2, 2}, kTvhtOnItemButton, root},      {{40, 16 * 4 + 1}, kTvhtNowhere, nullptr},
      {{-1, 20}, kTvhtNowhere, nullptr},
  };
  for (const HitCase& h : hits) {
    TreeViewHitTestInfo info;
    info.point = h.point;
    EXPECT_EQ(TreeViewHitTest(tree, &info), h.item) << h.point.x << "," << h.point.y;
    EXPECT_EQ(info.flags, h.flags) << h.point.x << "," << h.point.y;
  }
  for (const auto& [tap, part] : {std::pair{u"[x] autorun.exe", kTvhtOnItemStateIcon}, {u"autorun.exe", kTvhtOnItemLabel}}) {
    TapText(tap);
    DrainQueue();
    TreeViewHitTestInfo info;
    info.point = GetMessagePos();
    // GetMessagePos gives the tap's point on the screen, while the hit test takes client
    // coordinates, so the point is converted first.
    ASSERT_TRUE(ScreenToClient(tree, &info.point));
    EXPECT_EQ(TreeViewHitTest(tree, &info), file);
    EXPECT_EQ(info.flags, part) << Utf16ToUtf8(tap);
  }

  // The reset flag removes the children from the tree, so the handles `file`, `first` and
  // `windowsItem` no longer name items after this. Only the root is still counted.
  SendMessage(tree, kTvmExpand, kTveCollapse | kTveCollapseReset, reinterpret_cast<intptr_t>(root));
  EXPECT_EQ(TreeViewGetNextItem(tree, root, kTvgnChild), nullptr) << "a reset collapse drops the children";
  EXPECT_EQ(SendMessage(tree, kTvmGetCount), 1);
}

TEST_F(ControlTest, MenuItemsAreReplacedByRemovingAndInsertingAtTheirPosition) {
  MenuHandle menu = LoadMenu(nullptr, kBarMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  MenuHandle popup = GetSubMenu(menu, 0);
  EXPECT_EQ(GetMenuItemID(menu, 0), -1) << "a popup has no command";
  ASSERT_EQ(GetMenuItemCount(popup), 5);
  EXPECT_EQ(GetMenuItemID(popup, 1), kSettings);
  EXPECT_EQ(GetMenuItemID(popup, 3), -1) << "separator";
  // The popup has five items at positions 0 to 4, so 5 is the first position past the end. It
  // gives the same -1 as a separator or a popup.
  EXPECT_EQ(GetMenuItemID(popup, 5), -1) << "no item";
  MenuItemInfo info;
  EXPECT_FALSE(GetMenuItemInfo(popup, 5, kMfByPosition, &info));

  // Removing comes first and frees position 1, then the insert fills it with the same command id.
  // The count is five again and the neighbours keep their places.
  EXPECT_TRUE(RemoveMenu(popup, 1, kMfByPosition));
  EXPECT_TRUE(InsertMenu(popup, 1, kMfByPosition | kMfString, kSettings, u"系统设置"));
  ASSERT_TRUE(GetMenuItemInfo(popup, 1, kMfByPosition, &info));
  EXPECT_EQ(info.id, kSettings);
  EXPECT_EQ(info.text, u"系统设置");
  EXPECT_EQ(GetMenuItemCount(popup), 5);

  // The return value is the state before the call. The item sits in the popup although the bar's
  // menu is passed, because a search by command goes down into submenus; an unknown command gives
  // -1.
  EXPECT_EQ(CheckMenuItem(menu, kExit, kMfByCommand | kMfChecked), static_cast<int>(kMfUnchecked))
      << "by command finds items in popups";
  ASSERT_TRUE(GetMenuItemInfo(popup, kExit, kMfByCommand, &info));
  EXPECT_TRUE(info.flags & kMfChecked);
  EXPECT_EQ(CheckMenuItem(menu, 12345, kMfByCommand | kMfChecked), -1);
  EXPECT_TRUE(DestroyMenu(menu));
  // The popup was never destroyed by itself. Its handle stops being valid together with the menu
  // that contains it, so a handle from GetSubMenu must not be used beyond that point.
  EXPECT_FALSE(IsMenu(popup)) << "popups go with their menu";
  EXPECT_EQ(GetMenuItemCount(popup), -1);
}

TEST_F(ControlTest, SoftKeyBarButtonsAreAddressedByCommand) {
  WindowHandle top = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 240, 300, nullptr);
  SoftKeyBarInfo info;
  info.owner = top;
  info.barId = 999;
  EXPECT_FALSE(CreateSoftKeyBar(&info)) << "no such bar resource";
  info.barId = kBar;
  // On success this fills in `info.bar`, the window that the messages below are sent to.
  ASSERT_TRUE(CreateSoftKeyBar(&info));
  EXPECT_EQ(GetSoftKeyBar(top), info.bar);
  char16_t text[] = u"完成";
  ButtonInfo button;
  button.mask = kTbifText;
  button.text = text;
  // wParam names the button by its command id, not by its position, and the mask limits the change
  // to the text. An id without a button, such as 4711, returns 0.
  EXPECT_EQ(SendMessage(info.bar, kTbSetButtonInfo, kDoneKey, reinterpret_cast<intptr_t>(&button)), 1);
  EXPECT_EQ(SendMessage(info.bar, kTbSetButtonInfo, 4711, reinterpret_cast<intptr_t>(&button)), 0);
  // Here the command id travels in lParam, and the popup's handle comes back as the message
  // result.
  auto popup = reinterpret_cast<MenuHandle>(SendMessage(info.bar, kShcmbmGetSubMenu, 0, kMenuKey));
  EXPECT_EQ(GetMenuItemID(popup, 0), kScan);
  EXPECT_EQ(SendMessage(info.bar, kShcmbmGetSubMenu, 0, kDoneKey), 0) << "a plain key has no popup";
  JsonValue d = windows::DescribeTopLevel(top);
  EXPECT_EQ(d["softkeys"][0]["text"].AsString(), "Menu");
  EXPECT_TRUE(d["softkeys"][0]["popup"].AsBool());
  EXPECT_EQ(d["softkeys"][1]["text"].AsText(), u"完成");
  SoftKeyBarInfo bad;
  // The record above left `size` at its default and was accepted. With the same owner and bar
  // resource, the altered size is the one thing that makes this call fail.
  bad.size = 4;
  bad.owner = top;
  bad.barId = kBar;
  EXPECT_FALSE(CreateSoftKeyBar(&bad)) << "a record of the wrong size";
}

TEST_F(ControlTest, TallListBoxShowsRowsAndMovesWithUpAndDown) {
  WindowHandle top = CreateWindow(u"Recording", u"Upgrade", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle log = CreateWindow(kListBoxClass, u"", kWsChild | kWsVisible, 0, 0, 240, 200, top, 50002);
  for (const char16_t* t : {u"msg_ulog", u"Dateien:a.dat", u"Dateien:b.dat"})
    SendMessage(log, kLbAddString, 0, reinterpret_cast<intptr_t>(t));
  SetFocus(log);
  // Four downs on three rows stop at row 2, so the single up ends on row 1. If the selection could
  // run past the end, the result would differ.
  for (uint32_t k : {kVkDown, kVkDown, kVkDown, kVkDown, kVkUp}) PressKey(k);
  DrainQueue();
  EXPECT_EQ(SendMessage(log, kLbGetCurSel), 1);
  JsonValue d = windows::DescribeTopLevel(top);
  EXPECT_EQ(d["controls"][0]["kind"].AsString(), "listbox");
  EXPECT_EQ(d["controls"][0]["items"].Size(), 3u);
  char16_t text[32];
  // The result is the length of the text without its terminator: "Dateien:b.dat" has 13
  // characters.
  EXPECT_EQ(SendMessage(log, kLbGetText, 2, reinterpret_cast<intptr_t>(text)), 13);
  EXPECT_EQ(std::u16string(text), u"Dateien:b.dat");
  EXPECT_EQ(SendMessage(log, kLbGetText, 3, reinterpret_cast<intptr_t>(text)), kLbErr);
}

TEST_F(ControlTest, AcceleratorsTurnKeysIntoCommandsOfTheirWindow) {
  // Each entry pairs a key with the command it stands for. '2' is missing on purpose, so one of
  // the keys pressed below finds no entry.
  static const AcceleratorEntry keys[] = {{'1', 40050}, {'6', 1001}};
  static const AcceleratorTemplate tables[] = {{1014, keys}};
  // Accelerator tables are the sixth member, after five empty ones.
  static const ResourceTable resources{{}, {}, {}, {}, {}, tables};
  static ResourceRegistration registration(nullptr, &resources);
  WindowHandle w = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 240, 300, nullptr);
  AcceleratorHandle table = LoadAccelerators(nullptr, 1014);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(LoadAccelerators(nullptr, 9), nullptr);
  for (uint32_t k : {'6', '2', '1'}) PressKey(k);
  Message m;
  while (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) {
    // A translated key has already become a command and must not be dispatched as well. '2' has no
    // entry and takes the ordinary way, leaving 1001 and 40050 in the order the keys were pressed.
    if (!TranslateAccelerator(w, table, m)) DispatchMessage(m);
  }
  EXPECT_EQ(Commands(w), (std::vector<uintptr_t>{1001, 40050}));
}

TEST_F(ControlTest, TopmostWindowsStayInFront) {
  WindowHandle box = CreateWindow(u"Recording", u"Alert", kWsVisible, 0, 0, 240, 300, nullptr);
  // The no-move and no-size flags make the four zeros meaningless, so the window keeps its
  // rectangle and only its place in the order changes.
  SetWindowPos(box, kHwndTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize | kSwpShowWindow);
  // The new window becomes active yet stays behind the topmost one: being active and being
  // frontmost are separate here.
  WindowHandle later = CreateWindow(u"Recording", u"Later", kWsVisible, 0, 0, 240, 300, nullptr);
  EXPECT_EQ(TopLevelWindows().front(), box);
  EXPECT_EQ(GetActiveWindow(), later);
  // Without the topmost mark the box competes like other windows again, so activating `later`
  // brings that one to the front. The position and size do count this time, as the rectangle below
  // shows.
  SetWindowPos(box, kHwndNoTopmost, 10, 20, 100, 50, kSwpNoActivate);
  SetActiveWindow(later);
  EXPECT_EQ(TopLevelWindows().front(), later);
  Rect r;
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(GetSystemMetrics(kSmCxSmIcon), 16);
  EXPECT_EQ(GetSystemMetrics(kSmCxScreen), GetScreenSize().width);
}

TEST_F(ControlTest, ProgressBarStaysInsideItsRange) {
  auto [top, bar] = Make(kProgressClass, kPbsSmooth);
  SendMessage(bar, kPbmSetRange32, 0, 100);
  // Setting the position returns the previous one: first 0, then 40. The request for 140 is held
  // at the upper limit, 100.
  EXPECT_EQ(SendMessage(bar, kPbmSetPos, 40), 0);
  EXPECT_EQ(SendMessage(bar, kPbmSetPos, 140), 40);
  EXPECT_EQ(SendMessage(bar, kPbmGetPos), 100);
  // The negative value travels through an unsigned parameter and must be read back as signed. It
  // then ends at the lower limit, 0, and not at 100 as a huge unsigned number would.
  SendMessage(bar, kPbmSetPos, static_cast<uintptr_t>(-5));
  EXPECT_EQ(SendMessage(bar, kPbmGetPos), 0);
}

TEST_F(ControlTest, JsonRoundTripsTextsAndRefusesBrokenInput) {
  JsonValue v = JsonValue::Object();
  v["title"] = std::u16string(u"Tarvel杀毒 \"q\"\n");
  v["n"] = -42;
  // Pushing to a member that does not exist yet creates it as an array. The second element is a
  // null value, which must survive the round trip as well.
  v["list"].Push(true);
  v["list"].Push(JsonValue());
  auto back = JsonValue::Parse(v.Serialize());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, v);
  EXPECT_EQ((*back)["title"].AsText(), u"Tarvel杀毒 \"q\"\n");
  // The first escape is a single UTF-16 unit that takes three bytes in UTF-8. The other two are a
  // surrogate pair that must be joined into one code point, U+1F600, of four bytes.
  auto escaped = JsonValue::Parse(R"(["\u6740\ud83d\ude00"])");
  ASSERT_TRUE(escaped);
  EXPECT_EQ((*escaped)[0].AsString(), "\xE6\x9D\x80\xF0\x9F\x98\x80");
  // The cases cover empty and unfinished input, commas without a following element, a key without
  // a value, a cut-off literal, text after the end of the value and an unknown escape.
  for (const char* bad : {"", "{", "[1,]", "{\"a\"}", "\"open", "tru", "[1] 2", "{\"a\":1,}", "\"\\x\""})
    EXPECT_FALSE(JsonValue::Parse(bad)) << bad;
  // The brackets balance, 100 opening and 100 closing, so the text is well formed and is refused
  // for its depth alone.
  std::string deep(100, '[');
  EXPECT_FALSE(JsonValue::Parse(deep + std::string(100, ']'))) << "nesting is bounded";
}

}  // namespace
}  // namespace handset::testing
