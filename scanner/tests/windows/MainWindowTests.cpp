// The main window driven in-process: its rows and digit keys, the Pocket PC buttons, the
// programs it starts with their failure texts, the upgrade question, and exit.
#include "ScanScreen.h"
#include "ScannerCommands.h"
#include "ScannerWindowFixture.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public ScannerWindowTest {
 protected:
  void Digit(handset::WindowHandle list, char16_t digit) {
    handset::SendMessage(list, handset::kWmChar, digit, 0);
  }
};

TEST_F(MainWindowTest, SmartphoneListHasSevenRowsAndItsDigitsRunThem) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  ASSERT_NE(app.mainList, nullptr);
  EXPECT_EQ(handset::GetDlgItem(main_, cmd::kPopupOperation), nullptr);  // no picture buttons
  EXPECT_EQ(Rows(app.mainList, 1), (std::vector<std::u16string>{u"病毒扫描", u"来电防火墙", u"短信防火墙",
                                                                u"任务管理器", u"升级", u"关于", u"Quarantine"}));
  Digit(app.mainList, u'8');
  EXPECT_EQ(app.scanScreen, nullptr);
  EXPECT_EQ(app.quarantineWindow, nullptr);
  Digit(app.mainList, u'7');
  ASSERT_NE(app.quarantineWindow, nullptr);
  EXPECT_EQ(handset::GetWindowText(app.quarantineWindow), u"Quarantine");
  Command(app.quarantineWindow, cmd::kQuarantineBack);
  EXPECT_EQ(app.quarantineWindow, nullptr);
  Digit(app.mainList, u'1');
  ASSERT_NE(app.scanScreen, nullptr);
  handset::WindowHandle list = handset::GetDlgItem(app.scanScreen, ctl::kScanScreenList);
  EXPECT_EQ(Rows(list, 1), (std::vector<std::u16string>{u"扫描", u"选择查杀对象", u"设置"}));
  EXPECT_EQ(handset::GetWindowText(app.scanScreen), u"病毒扫描");
  // The screen's digit 1 opens the scan window; its Back key (40036) closes the screen.
  Digit(list, u'1');
  EXPECT_NE(app.scanWindow, nullptr);
  Command(app.scanScreen, cmd::kDone);
  EXPECT_EQ(app.scanScreen, nullptr);
}

TEST_F(MainWindowTest, AProgramThatCannotStartShowsItsFailureText) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  BoxAnswerer answers({1, 1, 1});
  Digit(app.mainList, u'2');
  Digit(app.mainList, u'3');
  Digit(app.mainList, u'4');
  const std::vector<SeenBox> seen = answers.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, u"启动短信防火墙失败");  // the call firewall's default is the SMS firewall's
  EXPECT_EQ(seen[1].text, u"启动短信防火墙失败");
  EXPECT_EQ(seen[2].text, u"启动进程管理失败");
  for (const SeenBox& box : seen) EXPECT_EQ(box.caption, u"Tarvel杀毒");

  // A program that is there starts without a word.
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "fixture/ProcTest.exe", ProgramDir() / "tskvw.exe");
  BoxAnswerer none({});
  Digit(app.mainList, u'4');
  EXPECT_TRUE(none.Seen().empty());
}

TEST_F(MainWindowTest, TheUpgradeQuestionDecidesAndNamesItsCaptionByWhereTheCommandCameFrom) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  const std::u16string question = u"升级程序需要连接网络,无线网络可能产生费用。是否继续？";
  {
    BoxAnswerer answers({2});  // No: nothing is started, so no failure follows
    Digit(app.mainList, u'5');
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].caption, u"确认");
    EXPECT_EQ(answers.Seen()[0].text, question);
  }
  {
    BoxAnswerer answers({1, 1});  // Yes from the menu: the missing program's failure
    Command(main_, cmd::kUpgrade);
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_EQ(answers.Seen()[0].caption, u"Tarvel杀毒");
    EXPECT_EQ(answers.Seen()[1].text, u"启动升级程序失败");
  }
}

TEST_F(MainWindowTest, PocketPcHasPictureButtonsAndNoList) {
  Start(u"PocketPC");
  CKivCEApp& app = CKivCEApp::Get();
  EXPECT_EQ(app.mainList, nullptr);
  for (int id : {cmd::kPopupOperation, cmd::kPopupTools, cmd::kPopupHelp, cmd::kUpgradeButton, cmd::kFolderChooser}) {
    EXPECT_NE(handset::GetDlgItem(main_, id), nullptr) << id;
  }
  handset::SendMessage(main_, handset::kWmChar, u'1', 0);
  EXPECT_EQ(app.scanScreen, nullptr);
  // The folder chooser's button opens the chooser.
  Command(main_, cmd::kFolderChooser);
  EXPECT_NE(app.chooserWindow, nullptr);
  // The quarantine is an item of the tools' menu.
  handset::MenuHandle tools = handset::GetSubMenu(app.pocketMenu, 1);
  std::vector<int> items;
  for (int i = 0; i < handset::GetMenuItemCount(tools); ++i) items.push_back(handset::GetMenuItemID(tools, i));
  EXPECT_NE(std::find(items.begin(), items.end(), cmd::kQuarantine), items.end());
  Command(main_, cmd::kQuarantine);
  EXPECT_NE(app.quarantineWindow, nullptr);
}

TEST_F(MainWindowTest, ExitClosesTheMainWindowAndTheChooserAndEndsTheLoop) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  Command(main_, cmd::kFolderChooser);
  handset::WindowHandle chooser = app.chooserWindow;
  ASSERT_NE(chooser, nullptr);
  Command(main_, cmd::kExit);
  EXPECT_FALSE(handset::IsWindow(main_));
  EXPECT_FALSE(handset::IsWindow(chooser));
  handset::Message m;
  bool quit = false;
  while (handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmRemove)) quit = quit || m.message == handset::kWmQuit;
  EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace scannertest
