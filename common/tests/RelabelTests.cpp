// Relabelling of dialogs, menus and soft-key bars from the language file, with the
// traps of the "Default" convention, the button list and the shared result buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CMuiMenuBar.h"
#include "LanguageTable.h"
#include "Relabel.h"
#include "TestFiles.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
using namespace handset;

// Builds dialogs, menus and soft-key bars from small resource tables, relabels them from a
// language table and reads their texts back. Load writes a section "kivce" and refills the
// fixture's table; the relabelling functions then look up control, item and button identifiers in
// it as decimal keys. A bar additionally needs an entry under its own number that lists the
// buttons to relabel. Bars keep a pointer to the table, so a later Load changes what they read the
// next time. Windows are destroyed and files removed after each test.
constexpr int kDialog = 114, kBar = 1004, kMenu = 1004, kOneKeyBar = 187;
constexpr int kLeft = 40001, kRight = 40002;

// In the dialog test 1016 and 1017 get new texts, 1019 an empty one, 1020 has no entry and 1021
// has the value "Default".
const DialogItemTemplate kItems[] = {
    {kStaticClass, u"扫描文件类型：", 1016, kWsVisible, 0, 0, 100, 16},
    {kStaticClass, u"发现病毒的处理方式：", 1017, kWsVisible, 0, 20, 100, 16},
    {kStaticClass, u"日志文件大小：", 1019, kWsVisible, 0, 40, 100, 16},
    {kStaticClass, u"keeps", 1020, kWsVisible, 0, 60, 100, 16},
    {kStaticClass, u"also keeps", 1021, kWsVisible, 0, 80, 100, 16},
};
const DialogTemplate kDialogs[] = {{kDialog, u"设置", 0, 0, 0, 0, 0, kItems}};
// A flat list in which MenuPopup opens a level and MenuEnd closes one, so the two ends after 40023
// close "sub" and then the first popup. Separators count as positions, which puts "sub" at index
// 4. The identifier 40021 is there twice on purpose.
const MenuEntry kMenuEntries[] = {
    MenuPopup(u"菜单"),
    MenuItem(40050, u"查杀病毒"),
    MenuSeparator(),
    MenuItem(40144, u"系统设置"),
    MenuItem(40019, u"退出"),
    MenuPopup(u"sub", 7),
    MenuItem(40023, u"帮助主题"),
    MenuEnd(),
    MenuEnd(),
    MenuPopup(u"帮助"),
    MenuItem(1001, u"关于"),
    MenuItem(40021, u"first"),
    MenuItem(40021, u"second"),
    MenuEnd(),
};
const MenuTemplate kMenus[] = {{kMenu, kMenuEntries}};
// The last number is the position of the popup in the bar's menu: the left key opens the first
// popup, the right key the second. The one-key bar has no menu, so its button gives none.
const SoftKeyButtonTemplate kButtons[] = {{kLeft, u"Menu", 0}, {kRight, u"Help", 1}};
const SoftKeyButtonTemplate kOneKey[] = {{40037, u"确定"}};
const SoftKeyBarTemplate kBars[] = {{kBar, kMenu, kButtons}, {kOneKeyBar, 0, kOneKey}};
const ResourceTable kResources{kDialogs, kMenus, kBars, {}, {}};
// Registered under the null module, which is also what the tests pass to CreateDialog and
// LoadMenu.
ResourceRegistration registration(nullptr, &kResources);

intptr_t Passive(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

class RelabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("relabel");
  }
  void TearDown() override {
    // Tests leave their owner windows open; they are destroyed here so that the next test does not
    // inherit them.
    for (WindowHandle w : TopLevelWindows()) DestroyWindow(w);
    handset::testing::RemoveTree(dir_);
  }
  // Loads a section "kivce" written from UTF-8 lines as UTF-16LE.
  void Load(const std::string& utf8) {
    // The header is added here, so callers pass entry lines alone.
    std::u16string units = Utf8ToUtf16("[kivce]\r\n" + utf8);
    std::string bytes;
    for (char16_t u : units) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    fs::path p = dir_ / "muilng.dat";
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_TRUE(table_.Load(Utf8ToUtf16(p.string()).c_str(), u"kivce"));
  }
  static std::vector<std::u16string> Texts(MenuHandle menu) {
    std::vector<std::u16string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MenuItemInfo info;
      GetMenuItemInfo(menu, static_cast<uint32_t>(i), kMfByPosition, &info);
      // Separators are shown as "-", which keeps list indexes equal to menu positions.
      out.push_back((info.flags & kMfSeparator) ? u"-" : info.text);
    }
    return out;
  }
  // Asks the bar for the text of the button with this command. The buffer starts zeroed, so an
  // unanswered request yields an empty string. Its 64 units are more than the 32 a button text
  // has, so a cut seen in a test does not come from this helper.
  static std::u16string ButtonText(WindowHandle bar, int command) {
    char16_t text[64] = {};
    ButtonInfo info;
    info.mask = kTbifText;
    info.text = text;
    info.textMax = 64;
    SendMessage(bar, kTbGetButtonInfo, static_cast<uintptr_t>(command), reinterpret_cast<intptr_t>(&info));
    return text;
  }
  WindowHandle Owner() {
    return CreateWindow(kStaticClass, u"Tarvel杀毒", kWsVisible, kUseDefault, kUseDefault, kUseDefault, kUseDefault, nullptr);
  }

  fs::path dir_;
  LanguageTable table_;
};

TEST_F(RelabelTest, DialogControlsTakeTheirEntriesAndDefaultCountsAsAbsent) {
  // The key 0 is a trap: a title looked up under identifier 0 would turn into "not a title".
  Load("1016=File types:\r\n1017=Action:\r\n1019=\r\n1021=Default\r\n0=not a title\r\n");
  WindowHandle dialog = CreateDialog(nullptr, kDialog, nullptr, Passive);
  ASSERT_NE(dialog, nullptr);
  // A grandchild of the dialog with an identifier that does have an entry. It would change to
  // "Action:" if relabelling went below the direct children.
  WindowHandle nested = CreateWindow(kStaticClass, u"nested", kWsChild, 0, 0, 1, 1, GetDlgItem(dialog, 1016), 1017);
  RelabelDialog(dialog, u"kivce", &table_);
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 1016)), u"File types:");
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 1017)), u"Action:");
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 1019)), u"") << "an empty value is an entry";
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 1020)), u"keeps");
  EXPECT_EQ(GetWindowText(GetDlgItem(dialog, 1021)), u"also keeps") << "the value \"Default\" counts as no entry";
  EXPECT_EQ(GetWindowText(dialog), u"设置") << "the title is not touched";
  EXPECT_EQ(GetWindowText(nested), u"nested") << "only the dialog's own children";

  // Without a table every control keeps its text.
  WindowHandle second = CreateDialog(nullptr, kDialog, nullptr, Passive);
  RelabelDialog(second, u"kivce", nullptr);
  EXPECT_EQ(GetWindowText(GetDlgItem(second, 1016)), u"扫描文件类型：");
}

TEST_F(RelabelTest, MenuItemsAreReplacedInPlaceWithTheirIdentifiers) {
  // The entry for 7 belongs to the popup item itself. 40144 has the value "Default" and so keeps
  // its built-in text.
  Load("40050=Scan\r\n40019=Exit\r\n40144=Default\r\n7=Sub menu\r\n40021=Forum\r\n");
  MenuHandle menu = LoadMenu(nullptr, kMenu);
  MenuHandle popup = GetSubMenu(menu, 0);
  MenuHandle sub = GetSubMenu(popup, 4);
  RelabelMenu(popup, u"kivce", &table_);
  EXPECT_EQ(Texts(popup), (std::vector<std::u16string>{u"Scan", u"-", u"系统设置", u"Exit", u"Sub menu"}));
  EXPECT_EQ(GetMenuItemID(popup, 0), 40050);
  EXPECT_EQ(GetMenuItemID(popup, 3), 40019);
  EXPECT_EQ(GetSubMenu(popup, 4), sub) << "a relabelled popup item keeps its popup";

  // Two items with one identifier: the first is replaced each time, the second never.
  MenuHandle help = GetSubMenu(menu, 1);
  RelabelMenu(help, u"kivce", &table_);
  // 1001 has no entry in this load, so the first item stays as it was.
  EXPECT_EQ(Texts(help), (std::vector<std::u16string>{u"关于", u"Forum", u"second"}));
  DestroyMenu(menu);
}

TEST_F(RelabelTest, ButtonListWithDollarRelabelsEveryButtonAndMenu) {
  // Each lookup overwrites the table's one result buffer; the list must survive them.
  Load("1004=40001,40002$\r\n40001=菜单\r\n40002=帮助\r\n40050=查杀\r\n1001=关于我们\r\n");
  WindowHandle owner = Owner();
  CMuiMenuBar bar(&table_);
  SoftKeyBarInfo info;
  info.owner = owner;
  info.barId = kBar;
  WindowHandle window = bar.Create(&info, u"kivce");
  ASSERT_NE(window, nullptr);
  // The new window is reported in three places that must agree: the return value, info.bar and
  // GetHwnd.
  EXPECT_EQ(window, info.bar);
  EXPECT_EQ(bar.GetHwnd(), window);
  EXPECT_EQ(ButtonText(window, kLeft), u"菜单");
  EXPECT_EQ(ButtonText(window, kRight), u"帮助");
  // The list names just the buttons, but the popups behind them are relabelled too: 40050 sits
  // under the left key and 1001 under the right one.
  EXPECT_EQ(Texts(bar.GetSubMenu(kLeft))[0], u"查杀");
  EXPECT_EQ(Texts(bar.GetSubMenu(kRight))[0], u"关于我们");
}

TEST_F(RelabelTest, ButtonListSeparatorsDecideWhichButtonsAreRelabelled) {
  struct Case {
    const char* list;
    const char16_t* left;
    const char16_t* right;
  };
  const Case cases[] = {
      {"40001,40002", u"L", u"Help"},    // no separator after the last: only the first
      {"40001,40002,", u"L", u"R"},      // a final "," works as well
      {"40001$40002", u"L", u"Help"},    // text after the last separator is ignored
      {" 40002,", u"Menu", u"Help"},     // the identifier text is the key as written
      {"", u"Menu", u"Help"},
      {"Default", u"Menu", u"Help"},
  };
  for (const auto& c : cases) {
    // The last entry has a blank in front of its key. Blanks belong to the key, so " 40002" and
    // "40002" are two different entries with different texts.
    Load(std::string("1004=") + c.list + "\r\n40001=L\r\n40002=R\r\n 40002=R2\r\n");
    WindowHandle owner = Owner();
    CMuiMenuBar bar(&table_);
    SoftKeyBarInfo info;
    info.owner = owner;
    info.barId = kBar;
    WindowHandle window = bar.Create(&info, u"kivce");
    ASSERT_NE(window, nullptr) << c.list;
    EXPECT_EQ(ButtonText(window, kLeft), c.left) << c.list;
    std::u16string right = ButtonText(window, kRight);
    // This row is compared with R2 here and not with its right column. The text " 40002" is the
    // lookup key as it stands, while the number read from it is 40002 and selects the button.
    if (std::string(c.list) == " 40002,") {
      EXPECT_EQ(right, u"R2") << "looked up as \" 40002\", addressed as 40002";
    } else {
      EXPECT_EQ(right, c.right) << c.list;
    }
    DestroyWindow(owner);
  }
}

TEST_F(RelabelTest, ListedButtonWithoutEntryKeepsItsTextAndNoBarMeansFalse) {
  Load("187=40037$\r\n1004=40001,40002$\r\n40002=R\r\n");
  WindowHandle owner = Owner();
  CMuiMenuBar bar(&table_);
  EXPECT_FALSE(bar.ApplyLanguage(u"kivce")) << "no bar window yet";
  SoftKeyBarInfo info;
  info.owner = owner;
  info.barId = kBar;
  ASSERT_NE(bar.Create(&info, u"kivce"), nullptr);
  // 40001 is listed but has no entry, so it keeps its text and the walk goes on to 40002.
  EXPECT_EQ(ButtonText(bar.GetHwnd(), kLeft), u"Menu");
  EXPECT_EQ(ButtonText(bar.GetHwnd(), kRight), u"R");

  // A bar without menus: the listed key is relabelled, nothing else happens.
  Load("187=40037$\r\n40037=OK\r\n");
  CMuiMenuBar single(&table_);
  SoftKeyBarInfo one;
  one.owner = Owner();
  one.barId = kOneKeyBar;
  ASSERT_NE(single.Create(&one, u"kivce"), nullptr);
  EXPECT_EQ(ButtonText(single.GetHwnd(), 40037), u"OK");

  // A later ApplyLanguage relabels the existing bar again, from the table as it is now.
  Load("1004=40001$\r\n40001=again\r\n");
  // The bar reads the same table object that Load has just refilled, so no new bar is needed to
  // change the language.
  EXPECT_TRUE(bar.ApplyLanguage(u"kivce"));
  EXPECT_EQ(ButtonText(bar.GetHwnd(), kLeft), u"again");
}

TEST_F(RelabelTest, CreateFailsWithoutTouchingAnythingAndWorksWithoutTable) {
  CMuiMenuBar noTable(nullptr);
  SoftKeyBarInfo info;
  info.owner = Owner();
  // No bar template has this number, so Create returns null and GetHwnd stays null.
  info.barId = 4242;
  EXPECT_EQ(noTable.Create(&info, u"kivce"), nullptr);
  EXPECT_EQ(noTable.GetHwnd(), nullptr);
  EXPECT_EQ(noTable.Create(nullptr, u"kivce"), nullptr);
  // The same object is used again after two failed calls, which shows that they left nothing
  // behind to block a later Create.
  info.barId = kBar;
  ASSERT_NE(noTable.Create(&info, u"kivce"), nullptr);
  EXPECT_EQ(ButtonText(noTable.GetHwnd(), kLeft), u"Menu") << "no table: the built-in texts stay";
}

TEST_F(RelabelTest, LongButtonListsAndTextsAreCutToTheirBuffers) {
  // 99 characters of list are kept; the identifier "40002" beyond them is never seen.
  std::string list = "40001," + std::string(93, ' ') + ",40002$";
  // "40001," and 93 blanks are exactly 99 characters, so the cut falls just before ",40002$". The
  // blanks then have no separator after them and name no button. The whole line is 113 units with
  // its line end, well under the 254 of a line piece, so the cut comes from the list buffer.
  Load("1004=" + list + "\r\n40001=" + std::string(40, 'x') + "\r\n40002=R\r\n");
  CMuiMenuBar bar(&table_);
  SoftKeyBarInfo info;
  info.owner = Owner();
  info.barId = kBar;
  ASSERT_NE(bar.Create(&info, u"kivce"), nullptr);
  // Of the 40 letters 31 are left, as the 32nd unit holds the terminator.
  EXPECT_EQ(ButtonText(bar.GetHwnd(), kLeft), std::u16string(31, u'x')) << "a button text has 32 units";
  EXPECT_EQ(ButtonText(bar.GetHwnd(), kRight), u"Help");
}

}  // namespace
