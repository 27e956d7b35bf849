// Dialogs, soft-key bars, popup menus, message boxes and the Back key driven by keypad
// input, as a user (or the shell) drives them.
#include <gtest/gtest.h>

#include <functional>

#include "TestScreens.h"

namespace handset::testing {
namespace {

using ScreenInputTest = WindowTest;

struct DialogRun {
  std::vector<int> commands;
  bool overrideBack = false;
  WindowHandle bar = nullptr;
};
DialogRun* run = nullptr;

// The settings dialog as a program would write it: full screen, soft-key bar, a spin
// list, rows; OK ends it with the typed number.
intptr_t SettingsProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmInitDialog: {
      InitDialogInfo init{kShidimFlags, dialog, kShidifSizeDlgFullScreen | kShidifDoneButton};
      EXPECT_TRUE(InitDialog(init));
      SoftKeyBarInfo bar;
      bar.owner = dialog;
      bar.barId = kBar;
      EXPECT_TRUE(CreateSoftKeyBar(&bar));
      run->bar = bar.bar;
      if (run->overrideBack)
        SendMessage(bar.bar, kShcmbmOverrideKey, kVkTBack, MakeOverrideFlags(kShmbofNoDefault | kShmbofNotify, kShmbofNoDefault | kShmbofNotify));
      SendDlgItemMessage(dialog, kNumber, kEmSetInputMode, 0, kImNumbers);
      for (const char16_t* t : {u"清除", u"删除", u"忽略"})
        SendDlgItemMessage(dialog, kChoice, kLbAddString, 0, reinterpret_cast<intptr_t>(t));
      SendDlgItemMessage(dialog, kChoice, kLbSetCurSel, 0, 0);
      WindowHandle rows = GetDlgItem(dialog, kRows);
      ListViewInsertColumn(rows, 0, u"Name", 100);
      ListViewInsertItem(rows, 0, u"first");
      ListViewInsertItem(rows, 1, u"second");
      return 1;
    }
    case kWmCommand: {
      int id = static_cast<int>(LowWord(wParam));
      if (lParam != 0) return 1;  // a control's notification, not a command
      run->commands.push_back(id);
      if (id == kIdOk || id == kDoneKey) {
        bool ok = false;
        unsigned n = GetDlgItemInt(dialog, kNumber, &ok, false);
        EndDialog(dialog, ok ? static_cast<intptr_t>(n) : -2);
      } else if (id == kIdCancel || id == kExit) {
        EndDialog(dialog, kIdCancel);
      }
      return 1;
    }
  }
  return 0;
}

void Press(std::initializer_list<uint32_t> keys) {
  for (uint32_t k : keys) PressKey(k);
}

TEST_F(ScreenInputTest, ModalDialogTakesTypedDigitsAndEndsWithItsSoftKey) {
  DialogRun r;
  run = &r;
  // Focus starts on the number field; letters are refused in number mode.
  Press({'4', 'A', '2', kVkDown, kVkRight, kVkRight, kVkUp, kVkTSoft2});
  intptr_t result = DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(r.commands, std::vector<int>{kDoneKey});
  EXPECT_FALSE(IsWindow(r.bar)) << "the bar goes with its dialog";
  EXPECT_TRUE(TopLevelWindows().empty());
}

TEST_F(ScreenInputTest, SpinListAndDialogStateAsTheUserLeftThem) {
  DialogRun r;
  run = &r;
  static int choice = -9;
  static std::u16string titleSeen;
  static bool fullScreen = false;
  DialogProcedure probe = [](WindowHandle d, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == kWmCommand && LowWord(wp) == kDoneKey) {
      choice = static_cast<int>(SendDlgItemMessage(d, kChoice, kLbGetCurSel, 0, 0));
      titleSeen = GetWindowText(d);
      Rect rect;
      GetWindowRect(d, &rect);
      fullScreen = rect.left == WorkArea().left && rect.top == WorkArea().top && rect.Width() == WorkArea().Width() &&
                   rect.Height() == WorkArea().Height() && HasDoneButton(d);
    }
    return SettingsProc(d, m, wp, lp);
  };
  // Down to the spin list; right twice picks the third entry, a third right wraps round.
  Press({kVkDown, kVkRight, kVkRight, kVkRight, kVkTSoft2});
  DialogBox(nullptr, kSettingsDialog, nullptr, probe);
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(titleSeen, u"设置");
  EXPECT_TRUE(fullScreen);
}

TEST_F(ScreenInputTest, SoftKeyPopupChoosesByDigitAndByTap) {
  DialogRun r;
  run = &r;
  // Menu soft key, then item 4 (the separator is not counted) ends the dialog.
  Press({kVkTSoft1, '4'});
  EXPECT_EQ(DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc), kIdCancel);
  EXPECT_EQ(r.commands, std::vector<int>{kExit});

  DialogRun r2;
  run = &r2;
  // A tap on a soft key's label, then on an item of the popup's popup.
  TapText(u"Menu");
  TapText(u"More");
  TapText(u"Inner");
  PressKey(kVkTSoft2);
  DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc);
  EXPECT_EQ(r2.commands, (std::vector<int>{kSub, kDoneKey}));
}

TEST_F(ScreenInputTest, MenuKeysMoveTheHighlightAndBackCloses) {
  DialogRun r;
  run = &r;
  // Down from the first item lands on the second; Back closes without a command; the
  // action key on a menu item chooses it.
  Press({kVkTSoft1, kVkDown, kVkTBack, kVkTSoft1, kVkDown, kVkReturn});
  PressKey(kVkTSoft2);
  DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc);
  EXPECT_EQ(r.commands, (std::vector<int>{kSettings, kDoneKey}));
}

TEST_F(ScreenInputTest, BackLeavesTheDialogUnlessTheBarOverridesIt) {
  DialogRun r;
  run = &r;
  Press({'7', kVkTBack});
  EXPECT_EQ(DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc), kIdCancel);

  DialogRun r2;
  r2.overrideBack = true;
  run = &r2;
  // With the override Back erases in the focused field and the dialog stays.
  Press({'1', '2', '3', kVkTBack, kVkTSoft2});
  EXPECT_EQ(DialogBox(nullptr, kSettingsDialog, nullptr, SettingsProc), 12);
}

TEST_F(ScreenInputTest, TypedTextGoesToTheFocusedFieldAsItsModeAllows) {
  WindowHandle top = CreateWindow(u"Recording", u"Editor", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle name = CreateWindow(kEditClass, u"", kWsChild | kWsVisible, 0, 0, 200, 20, top, 1);
  WindowHandle number = CreateWindow(kEditClass, u"", kWsChild | kWsVisible | kEsNumber, 0, 30, 200, 20, top, 2);
  SetFocus(name);
  TypeText(u"张三 Li");
  DrainQueue();
  SetFocus(number);
  TypeText(u"138-0013");
  DrainQueue();
  EXPECT_EQ(GetWindowText(name), u"张三 Li");
  EXPECT_EQ(GetWindowText(number), u"1380013") << "a number field takes digits only";
  SendMessage(name, kEmLimitText, 3);
  SetFocus(name);
  TypeText(u"xyz");
  DrainQueue();
  EXPECT_EQ(GetWindowText(name), u"张三 Li") << "a full field takes nothing more";
}

TEST_F(ScreenInputTest, DoneButtonAndListRowsAnswerTaps) {
  DialogRun r;
  run = &r;
  static int activated = -1;
  DialogProcedure probe = [](WindowHandle d, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
    if (m == kWmNotify) {
      auto* n = reinterpret_cast<ListViewNotify*>(lp);
      if (n->header.code == kLvnItemActivate) activated = n->item;
    }
    return SettingsProc(d, m, wp, lp);
  };
  TapText(u"second");
  TapText(u"OK");
  EXPECT_EQ(DialogBox(nullptr, kSettingsDialog, nullptr, probe), -2) << "OK with an empty number field";
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(r.commands, std::vector<int>{kIdOk});
}

TEST_F(ScreenInputTest, MessageBoxAnswersFromSoftKeysActionBackAndTaps) {
  struct Case {
    uint32_t type;
    std::function<void()> input;
    int expected;
  };
  const Case cases[] = {
      {kMbYesNo | kMbIconInformation, [] { PressKey(kVkTSoft1); }, kIdYes},
      {kMbYesNo, [] { PressKey(kVkTSoft2); }, kIdNo},
      {kMbYesNo, [] { PressKey(kVkTBack); }, kIdNo},
      {kMbYesNo | kMbDefButton2, [] { PressKey(kVkReturn); }, kIdNo},
      {kMbYesNo, [] { TapText(u"Yes"); }, kIdYes},
      {kMbOk, [] { PressKey(kVkTBack); }, kIdOk},
      {kMbOkCancel, [] { PressKey(kVkTSoft2); }, kIdCancel},
  };
  WindowHandle owner = CreateWindow(u"Recording", u"Owner", kWsVisible, 0, 0, 100, 100, nullptr);
  for (const auto& c : cases) {
    c.input();
    EXPECT_EQ(MessageBox(owner, u"是否继续？", u"Tarvel杀毒", c.type), c.expected);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
  }
  EXPECT_EQ(MessageBox(owner, u"x", u"y", 0xE), 0) << "an unknown button set shows nothing";
}

TEST_F(ScreenInputTest, ModelessDialogRunsInTheProgramsLoopAndCanBeHidden) {
  DialogRun r;
  run = &r;
  WindowHandle dialog = CreateDialog(nullptr, kSettingsDialog, nullptr, SettingsProc);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  Press({'5', kVkTSoft1, '2'});
  DrainQueue();
  EXPECT_EQ(GetDlgItemInt(dialog, kNumber, nullptr, false), 5u);
  EXPECT_EQ(r.commands, std::vector<int>{kSettings});
  EXPECT_EQ(CreateDialog(nullptr, 999, nullptr, SettingsProc), nullptr) << "unknown template";
}

}  // namespace
}  // namespace handset::testing

namespace handset::testing {
namespace {

// Closing a modal dialog gives the activation back to its owner, even when another
// window of the program is in front of the owner.
TEST_F(ScreenInputTest, TheOwnerIsActiveAgainAfterItsDialogCloses) {
  WindowHandle owner = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 240, 300, nullptr);
  WindowHandle other = CreateWindow(u"Recording", u"Chooser", kWsVisible, 0, 0, 240, 300, nullptr);
  SetActiveWindow(owner);
  ASSERT_EQ(TopLevelWindows().front(), owner);
  DialogRun r;
  run = &r;
  PressKey(kVkTSoft2);
  DialogBox(nullptr, kSettingsDialog, owner, SettingsProc);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(IsWindowEnabled(owner));
  PressKey(kVkTBack);
  EXPECT_EQ(MessageBox(owner, u"?", u"Main", kMbYesNo), kIdNo);
  EXPECT_EQ(GetActiveWindow(), owner);

  // A modeless window that closes hands over to the window below it, not to its owner.
  SetActiveWindow(other);
  WindowHandle modeless = CreateDialog(nullptr, kSettingsDialog, owner, SettingsProc);
  ASSERT_EQ(GetActiveWindow(), modeless);
  DestroyWindow(modeless);
  EXPECT_EQ(GetActiveWindow(), other);
}

// A quit request met inside a dialog, a message box or a popup menu ends that loop and is
// left for the program's own loop, with its exit code.
TEST_F(ScreenInputTest, AQuitInsideAModalLoopEndsItAndReachesTheOuterLoop) {
  WindowHandle owner = CreateWindow(u"Recording", u"Main", kWsVisible, 0, 0, 240, 300, nullptr);
  MenuHandle menu = LoadMenu(nullptr, kBarMenu);
  ASSERT_NE(menu, nullptr);
  DialogRun r;
  run = &r;
  struct Case {
    const char* name;
    std::function<intptr_t()> open;
    intptr_t expected;
  };
  const Case cases[] = {
      {"dialog", [&] { return DialogBox(nullptr, kSettingsDialog, owner, SettingsProc); }, 0},
      {"message box", [&] { return static_cast<intptr_t>(MessageBox(owner, u"?", u"Main", kMbYesNo)); }, kIdNo},
      {"menu", [&] { return static_cast<intptr_t>(TrackPopupMenu(GetSubMenu(menu, 0), kTpmReturnCmd, 0, 0, owner)); }, 0},
  };
  for (const auto& c : cases) {
    PostQuitMessage(9);
    EXPECT_EQ(c.open(), c.expected) << c.name;
    EXPECT_TRUE(IsWindowEnabled(owner)) << c.name;
    EXPECT_EQ(TopLevelWindows(), std::vector<WindowHandle>{owner}) << c.name << ": nothing modal is left open";
    EXPECT_EQ(RunMessageLoop(), 9) << c.name << ": the outer loop gets the quit";
  }
  DestroyMenu(menu);
}

}  // namespace
}  // namespace handset::testing
