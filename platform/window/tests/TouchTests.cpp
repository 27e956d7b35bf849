// The touch screen: points of the screen against the window system's hit test (windows,
// controls and their parts), and what each control does with a tap or a drag.
#include <gtest/gtest.h>

#include <string>

#include "TestScreens.h"
#include "handset/Text.h"
#include "handset/internal/WindowInspection.h"

namespace handset::testing {
namespace {

using windows::HitPart;

constexpr int kEdit = 1, kSpin = 2, kArrows = 3, kGo = 4, kList = 5, kTree = 6, kOff = 7;

// A window of the work area (it starts 24 pixels down) with a soft-key bar and one of each
// control; the list's three columns are wider than the screen and its rows more than show.
struct TouchScreenTest : WindowTest {
  WindowHandle main = nullptr, edit = nullptr, spin = nullptr, arrows = nullptr, go = nullptr, off = nullptr,
               list = nullptr, tree = nullptr;
  TreeItemHandle root = nullptr;

  void SetUp() override {
    WindowTest::SetUp();
    main = CreateWindow(u"Recording", u"Touch", kWsVisible, kUseDefault, kUseDefault, kUseDefault, kUseDefault, nullptr);
    SoftKeyBarInfo bar;
    bar.owner = main;
    bar.barId = kBar;
    ASSERT_TRUE(CreateSoftKeyBar(&bar));
    const uint32_t child = kWsChild | kWsVisible;
    edit = CreateWindow(kEditClass, u"12345", child, 4, 4, 100, 20, main, kEdit);
    spin = CreateWindow(kListBoxClass, u"", child, 4, 30, 100, 20, main, kSpin);
    arrows = CreateWindow(kUpDownClass, u"", child | kUdsAutoBuddy, 104, 30, 20, 20, main, kArrows);
    for (const char16_t* t : {u"one", u"two", u"three"}) SendMessage(spin, kLbAddString, 0, reinterpret_cast<intptr_t>(t));
    SendMessage(spin, kLbSetCurSel, 0);
    go = CreateWindow(kButtonClass, u"Go", child | kBsPushButton, 130, 4, 60, 20, main, kGo);
    off = CreateWindow(kButtonClass, u"Off", child | kWsDisabled | kBsPushButton, 200, 4, 36, 20, main, kOff);
    list = CreateWindow(kListViewClass, u"", child | kLvsReport | kLvsSingleSel, 0, 60, 240, 100, main, kList);
    for (int c = 0; c < 3; ++c) ListViewInsertColumn(list, c, u"Column " + ToDecimal(c), 100);
    for (int r = 0; r < 8; ++r) {
      ListViewInsertItem(list, r, u"row " + ToDecimal(r));
      for (int c = 1; c < 3; ++c) ListViewSetItemText(list, r, c, u"cell " + ToDecimal(r) + u"." + ToDecimal(c));
    }
    tree = CreateWindow(kTreeViewClass, u"", child | kTvsCheckBoxes | kTvsHasButtons, 0, 170, 240, 90, main, kTree);
    root = Insert(nullptr, u"\\");
    for (const char16_t* t : {u"a", u"b"}) Insert(root, t);
    SendMessage(tree, kTvmExpand, kTveExpand, reinterpret_cast<intptr_t>(root));
    DrainQueue();
    Log().clear();
  }

  TreeItemHandle Insert(TreeItemHandle parent, std::u16string text) {
    TreeViewInsert insert;
    insert.parent = parent;
    insert.insertAfter = kTviLast;
    insert.item.mask = kTvifText | kTvifState | kTvifChildren;
    insert.item.text = text.data();
    insert.item.state = StateImageIndex(1);
    insert.item.stateMask = kTvisStateImageMask;
    insert.item.children = parent == nullptr ? 1 : 0;
    return reinterpret_cast<TreeItemHandle>(SendMessage(tree, kTvmInsertItem, 0, reinterpret_cast<intptr_t>(&insert)));
  }

  void Tap(int x, int y) {
    ASSERT_TRUE(TouchScreen(kTouchTap, Point{x, y}));
    DrainQueue();
  }
  std::vector<int32_t> Notifications(int32_t code) const {
    std::vector<int32_t> out;
    for (const auto& r : Log())
      if (r.message == kWmNotify && r.notifyCode == code) out.push_back(code);
    return out;
  }
  JsonValue Describe(WindowHandle control) {
    JsonValue w = windows::DescribeTopLevel(main);
    for (const JsonValue& c : w["controls"].Items())
      if (c["id"].AsInt() == GetDlgCtrlID(control)) return c;
    return JsonValue();
  }
};

TEST_F(TouchScreenTest, PointsFindTheirWindowControlAndPart) {
  struct Case {
    const char* what;
    Point at;  // on the screen; the window's client area starts at 0, 24
    int control;  // 0: the window itself, -1: none
    HitPart part;
    int item = -1, subItem = -1;
  };
  const Case cases[] = {
      {"the title bar is no window's", {10, 10}, -1, HitPart::kNothing},
      {"the window between its controls", {200, 50}, 0, HitPart::kClient},
      {"the edit field's second gap", {4 + 3 + 14 + 2, 38}, kEdit, HitPart::kEditText, 2},
      {"past the middle of the third character", {4 + 3 + 14 + 5, 38}, kEdit, HitPart::kEditText, 3},
      {"past the edit field's text", {90, 38}, kEdit, HitPart::kEditText, 5},
      {"the push button", {150, 38}, kGo, HitPart::kClient},
      {"a disabled button takes nothing", {210, 38}, kOff, HitPart::kDisabled},
      {"the spin list's left arrow", {6, 64}, kSpin, HitPart::kSpinPrevious},
      {"the spin list's text", {50, 64}, kSpin, HitPart::kSpinText, 0},
      {"the spin list's right arrow", {102, 64}, kSpin, HitPart::kSpinNext},
      {"the spinner's left half", {108, 64}, kArrows, HitPart::kSpinPrevious},
      {"the spinner's right half", {120, 64}, kArrows, HitPart::kSpinNext},
      {"the list's header over column 1", {150, 94}, kList, HitPart::kListHeader, -1, 1},
      {"row 0, column 0", {50, 109}, kList, HitPart::kListRow, 0, 0},
      {"row 2, column 2, where the list shows it", {230, 149}, kList, HitPart::kListRow, 2, 2},
      {"the vertical bar's thumb", {236, 110}, kList, HitPart::kScrollThumb, 0},
      {"the vertical bar below its thumb", {236, 170}, kList, HitPart::kScrollAfter, 0},
      {"the horizontal bar's thumb", {50, 180}, kList, HitPart::kScrollThumb, 1},
      {"the horizontal bar past its thumb", {200, 180}, kList, HitPart::kScrollAfter, 1},
      {"the root's expander", {6, 200}, kTree, HitPart::kTreeExpander, 0},
      {"the root's check box", {18, 200}, kTree, HitPart::kTreeCheckBox, 0},
      {"the root's text", {60, 200}, kTree, HitPart::kTreeLabel, 0},
      {"the indent of a child", {4, 218}, kTree, HitPart::kTreeIndent, 1},
      {"a child's check box", {30, 218}, kTree, HitPart::kTreeCheckBox, 1},
      {"the tree below its items", {60, 255}, kTree, HitPart::kClient},
      {"the left soft key", {10, 300}, 0, HitPart::kSoftKey, 0},
      {"the right soft key", {230, 300}, 0, HitPart::kSoftKey, 1},
  };
  for (const Case& c : cases) {
    const windows::ScreenHit hit = windows::HitTestScreen(c.at);
    EXPECT_STREQ(windows::HitPartName(hit.hit.part), windows::HitPartName(c.part)) << c.what;
    if (c.control >= 0) {
      EXPECT_EQ(hit.top, main) << c.what;
      EXPECT_EQ(hit.control, c.control == 0 ? main : GetDlgItem(main, c.control)) << c.what;
    }
    if (c.item >= 0) {
      EXPECT_EQ(hit.hit.item, c.item) << c.what;
    }
    if (c.subItem >= 0) {
      EXPECT_EQ(hit.hit.subItem, c.subItem) << c.what;
    }
  }
}

TEST_F(TouchScreenTest, ScrolledListsAndTreesFindWhatShowsAtThePoint) {
  // The right key scrolls the columns a column at a time: column 2 is then where column 1 was.
  SetFocus(list);
  PressKey(kVkRight);
  DrainQueue();
  EXPECT_EQ(Describe(list)["scrollX"].AsInt(), 68) << "as far as 300 pixels of columns go in the 232 that show";
  windows::ScreenHit hit = windows::HitTestScreen(Point{150, 109});
  EXPECT_EQ(hit.hit.part, HitPart::kListRow);
  EXPECT_EQ(hit.hit.subItem, 2);
  EXPECT_EQ(windows::HitTestScreen(Point{150, 94}).hit.subItem, 2) << "the header scrolls with the rows";
  // A tap below the thumb shows the next rows.
  Tap(236, 170);
  EXPECT_EQ(Describe(list)["top"].AsInt(), 3);
  hit = windows::HitTestScreen(Point{50, 109});
  EXPECT_EQ(hit.hit.item, 3);
  // A drag moves the rows with the finger, up by two rows and right by 20 pixels, as far
  // as it is lifted.
  ASSERT_TRUE(TouchScreen(kTouchPress, Point{100, 140}));
  ASSERT_TRUE(TouchScreen(kTouchMove, Point{110, 120}));
  ASSERT_TRUE(TouchScreen(kTouchRelease, Point{120, 100}));
  DrainQueue();
  EXPECT_EQ(Describe(list)["top"].AsInt(), 5);
  EXPECT_EQ(Describe(list)["scrollX"].AsInt(), 48);
  EXPECT_EQ(SendMessage(list, kLvmGetNextItem, static_cast<uintptr_t>(-1), kLvniSelected), -1) << "a drag selected a row";
}

TEST_F(TouchScreenTest, ListRowsSelectOnTheFirstTapAndOpenOnTheSecond) {
  Tap(50, 129);  // row 1
  EXPECT_EQ(SendMessage(list, kLvmGetNextItem, static_cast<uintptr_t>(-1), kLvniSelected), 1);
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(Notifications(kNmClick).size(), 1u);
  EXPECT_TRUE(Notifications(kLvnItemActivate).empty()) << "the first tap only selects";
  Tap(150, 129);
  EXPECT_EQ(Notifications(kLvnItemActivate).size(), 1u) << "a tap on the selected row opens it";
  Tap(50, 149);  // row 2: selected, not opened
  EXPECT_EQ(Notifications(kLvnItemActivate).size(), 1u);
  EXPECT_EQ(SendMessage(list, kLvmGetNextItem, static_cast<uintptr_t>(-1), kLvniSelected), 2);
}

TEST_F(TouchScreenTest, ControlsTakeTheirTaps) {
  // The spin list's arrows step it round; the spinner steps its buddy.
  Tap(6, 64);
  EXPECT_EQ(SendMessage(spin, kLbGetCurSel), 2) << "back from the first entry wraps to the last";
  Tap(120, 64);
  EXPECT_EQ(SendMessage(spin, kLbGetCurSel), 0);
  Tap(102, 64);
  EXPECT_EQ(SendMessage(spin, kLbGetCurSel), 1);
  // A tap in the edit field focuses it and puts the caret there; typing goes in at it.
  Tap(4 + 3 + 14 + 2, 38);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(Describe(edit)["caret"].AsInt(), 2);
  TypeText(u"9");
  DrainQueue();
  EXPECT_EQ(GetWindowText(edit), u"129345");
  // The push button clicks when the touch is lifted on it, not when lifted elsewhere.
  auto clicks = [&] {
    size_t n = 0;
    for (const auto& r : Log())
      n += r.message == kWmCommand && HighWord(r.wParam) == kBnClicked &&
           (LowWord(r.wParam) == kGo || LowWord(r.wParam) == kOff);
    return n;
  };
  Tap(150, 38);
  EXPECT_EQ(clicks(), 1u);
  ASSERT_TRUE(TouchScreen(kTouchPress, Point{150, 38}));
  ASSERT_TRUE(TouchScreen(kTouchMove, Point{150, 80}));
  ASSERT_TRUE(TouchScreen(kTouchRelease, Point{150, 80}));
  DrainQueue();
  EXPECT_EQ(clicks(), 1u) << "a touch lifted off the button clicked it";
  Tap(210, 38);
  EXPECT_EQ(clicks(), 1u) << "a disabled button clicked";
  // The tree's expander closes the root; its check box flips the mark and tells the owner.
  Tap(18, 200);
  EXPECT_EQ(Describe(tree)["items"][0]["state"].AsInt(), 2);
  EXPECT_EQ(Notifications(kNmClick).size(), 1u);
  Tap(6, 200);
  EXPECT_EQ(Describe(tree)["items"].Size(), 1u) << "the expander did not close the root";
  Tap(6, 200);
  EXPECT_EQ(Describe(tree)["items"].Size(), 3u);
}

// An owner-drawn picture button held down by a touch is drawn pressed, and clicks when it
// is lifted on it.
TEST_F(TouchScreenTest, APictureButtonIsDrawnPressedWhileHeld) {
  struct Owner {
    static intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
      if (m == kWmDrawItem) {
        auto* item = reinterpret_cast<const DrawItemInfo*>(lp);
        DrawText(item->surface, (item->state & kOdsSelected) ? u"down" : u"up", item->rect, 0);
        return 1;
      }
      return RecordingProc(w, m, wp, lp);
    }
  };
  WindowClass c;
  c.className = u"PictureOwner";
  c.procedure = Owner::Proc;
  RegisterClass(c);
  WindowHandle owner = CreateWindow(u"PictureOwner", u"Pictures", kWsVisible, 0, 24, 240, 100, nullptr);
  WindowHandle picture = CreateWindow(kButtonClass, u"", kWsChild | kWsVisible | kBsOwnerDraw, 10, 10, 28, 19, owner, 122);
  auto drawn = [&] {
    JsonValue w = windows::DescribeTopLevel(owner);
    return w["controls"][0]["drawn"]["texts"][0]["text"].AsString();
  };
  EXPECT_EQ(drawn(), "up");
  ASSERT_TRUE(TouchScreen(kTouchPress, Point{20, 40}));
  DrainQueue();
  EXPECT_EQ(drawn(), "down");
  ASSERT_TRUE(TouchScreen(kTouchRelease, Point{20, 40}));
  DrainQueue();
  EXPECT_EQ(drawn(), "up");
  EXPECT_EQ(Commands(owner), std::vector<uintptr_t>{122});
  DestroyWindow(picture);
  DestroyWindow(owner);
}

TEST_F(TouchScreenTest, SoftKeysAndMenusTakeTapsAndATapOutsideAMenuClosesIt) {
  static int chosen = -1, outside = -1;
  static std::string seen;
  static bool watchdog = false;
  // While the menu is open, a posted message looks at what lies where and taps, once on
  // an item and once beside the menu.
  struct Probe {
    static intptr_t Proc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
      if (m == kWmUser + 1) {
        // The menu stands on the bar: five rows of 20 and a separator of 6 inside its
        // frame, so "Settings" (the second item) lies from 227 to 247.
        seen = std::string(windows::HitPartName(windows::HitTestScreen(Point{10, 237}).hit.part)) + "," +
               windows::HitPartName(windows::HitTestScreen(Point{230, 40}).hit.part);
        if (wp == 0) {
          TouchScreen(kTouchTap, Point{10, 237});
        } else if (wp == 1) {
          TouchScreen(kTouchTap, Point{230, 40});
        } else {
          // "More" opens its popup, 16 pixels to the right and 8 up from the menu's
          // bottom: its one item "Inner" lies from 265 to 285.
          TouchScreen(kTouchTap, Point{10, 257});
          TouchScreen(kTouchTap, Point{30, 275});
        }
        return 0;
      }
      return DefWindowProc(w, m, wp, lp);
    }
  };
  WindowClass c;
  c.className = u"MenuProbe";
  c.procedure = Probe::Proc;
  RegisterClass(c);
  WindowHandle owner = CreateWindow(u"MenuProbe", u"Probe", 0, 0, 0, 10, 10, nullptr);
  MenuHandle menu = LoadMenu(nullptr, kBarMenu);
  MenuHandle popup = GetSubMenu(menu, 0);
  // A menu that a tap did not close is closed with Back after a while, and the test fails.
  SetTimer(owner, 1, 3000, [](WindowHandle, uint32_t, uintptr_t, uint32_t) {
    watchdog = true;
    PressKey(kVkTBack);
  });
  PostMessage(owner, kWmUser + 1, 0, 0);
  chosen = TrackPopupMenu(popup, kTpmBottomAlign | kTpmReturnCmd, 0, 294, owner);
  PostMessage(owner, kWmUser + 1, 1, 0);
  outside = TrackPopupMenu(popup, kTpmBottomAlign | kTpmReturnCmd, 0, 294, owner);
  PostMessage(owner, kWmUser + 1, 2, 0);
  const int inner = TrackPopupMenu(popup, kTpmBottomAlign | kTpmReturnCmd, 0, 294, owner);
  KillTimer(owner, 1);
  DestroyMenu(menu);
  EXPECT_FALSE(watchdog) << "a tap left the menu open";
  EXPECT_EQ(seen, "menuitem,outsidemenu");
  EXPECT_EQ(chosen, kSettings);
  EXPECT_EQ(outside, 0) << "a tap outside the menu chose something";
  EXPECT_EQ(inner, kSub) << "a tap on the item of a popup's popup";
  DestroyWindow(owner);
  // The soft keys: the right one sends its command.
  Log().clear();
  Tap(230, 300);
  EXPECT_EQ(Commands(main), std::vector<uintptr_t>{kDoneKey});
}

}  // namespace
}  // namespace handset::testing
