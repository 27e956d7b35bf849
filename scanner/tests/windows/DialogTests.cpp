// The settings dialog, the log viewer, the folder chooser and the about box, in-process.
#include <algorithm>
#include <fstream>
#include <string>

#include "AboutBox.h"
#include "CFolderTree.h"
#include "CManualScan.h"
#include "ChildProcesses.h"
#include "KillAction.h"
#include "LogViewer.h"
#include "ScannerCommands.h"
#include "ScannerWindowFixture.h"
#include "handset/Json.h"
#include "handset/internal/WindowInspection.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

// Drives the scanner's own windows inside the test process and checks what they show and change.
// Commands go to the main window or to an open window, and the results are read from the controls,
// the application object, the registry and the store. A modal dialog keeps its command from
// returning, so a helper that acts once the dialog appears has to be set up first. Scans report
// through this thread's messages, so tests pump while they wait for one to end.
int Selection(handset::WindowHandle dialog, int id) {
  return static_cast<int>(handset::SendDlgItemMessage(dialog, id, handset::kLbGetCurSel, 0, 0));
}
// Changes only the list's selection. The setting itself is written when the dialog is confirmed,
// and Cancel drops the choice.
void Select(handset::WindowHandle dialog, int id, int entry) {
  handset::SendDlgItemMessage(dialog, id, handset::kLbSetCurSel, static_cast<uintptr_t>(entry), 0);
}

class DialogTest : public ScannerWindowTest {};

TEST(LogTimeTest, MinutesAndSecondsShowTwoDigits) {
  const std::pair<const char*, const char16_t*> cases[] = {
      {"9:5:0", u"9:05:00"},   {"2:9:25", u"2:09:25"}, {"23:59:59", u"23:59:59"}, {"0:00:07", u"0:00:07"},
      // Not a time the log writes: shown as it is.
      {"", u""},               {"9:5", u"9:5"},        {"9:5:0:1", u"9:5:0:1"},   {"9:123:0", u"9:123:0"},
      {"a:b:c", u"a:b:c"},     {"9:5:0 ", u"9:5:0 "},
  };
  for (const auto& [stored, shown] : cases) EXPECT_EQ(ShownLogTime(stored), shown) << stored;
}

TEST_F(DialogTest, SettingsShowTheStoredValuesAndConfirmingChangesThemAtOnce) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  int shown[3] = {-2, -2, -2};
  std::u16string label;
  {
    WhenShown driver(u"设置", [&](handset::WindowHandle dialog) {
      shown[0] = Selection(dialog, ctl::kFileTypeList);
      shown[1] = Selection(dialog, ctl::kActionList);
      shown[2] = Selection(dialog, ctl::kLogSizeList);
      label = handset::GetWindowText(handset::GetDlgItem(dialog, 1017));
      Select(dialog, ctl::kActionList, 2);
      Select(dialog, ctl::kLogSizeList, 2);
      handset::PostMessage(dialog, handset::kWmCommand, cmd::kSettingsOk, 0);
    });
    Command(main_, cmd::kSystemSettings);
    EXPECT_TRUE(driver.Ran());
  }
  // First start: all files, clean, and 50 KB (the stored 50 is the log size it starts with).
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 0);
  EXPECT_EQ(shown[2], 0);
  EXPECT_EQ(label, u"发现病毒的处理方式：");
  EXPECT_EQ(app.config.GetKillType(), 2);
  EXPECT_EQ(app.config.GetLogSize(), 2);
  EXPECT_EQ(app.config.GetFileType(), 0);  // an untouched list keeps its value
  EXPECT_EQ(app.log.Limit(), 262144);

  // Cancel changes nothing; a stored 7 selects no action.
  ASSERT_TRUE(app.config.SetKillType(7));
  {
    WhenShown driver(u"设置", [&](handset::WindowHandle dialog) {
      shown[1] = Selection(dialog, ctl::kActionList);
      Select(dialog, ctl::kActionList, 1);
      handset::PostMessage(dialog, handset::kWmCommand, cmd::kSettingsCancel, 0);
    });
    Command(main_, cmd::kSettings);
  }
  EXPECT_EQ(shown[1], -1);
  EXPECT_EQ(app.config.GetKillType(), 7);
}

TEST_F(DialogTest, SettingsChangedDuringAScanApplyToTheRestOfIt) {
  Plant("a.bin", virusA_);
  Plant("b.bin", virusB_);
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  // Nothing is pumped, so the scan waits at its first screen update; paused, it goes no
  // further than that first file while the dialog runs.
  Command(main_, cmd::kScan);
  ASSERT_NE(app.scan, nullptr);
  // Has to come before the dialog opens: the dialog's message loop would let the scan's waiting
  // screen update through, and the scan would move on to b.bin under the old action.
  app.scan->Pause();
  {
    WhenShown driver(u"设置", [&](handset::WindowHandle dialog) {
      Select(dialog, ctl::kActionList, 2);
      handset::PostMessage(dialog, handset::kWmCommand, cmd::kSettingsOk, 0);
    });
    Command(main_, cmd::kSettings);
  }
  // Checked while the scan is still paused, so the new action is known to be in place before b.bin
  // is reached.
  EXPECT_EQ(app.scan->Context().action.load(), KillAction::kIgnore);
  app.scan->Resume();
  // Pumping is needed here, since a plain wait on the thread would leave the scan stuck at its
  // next screen update.
  ASSERT_TRUE(PumpUntil([&] { return app.scan->IsStopped() && app.scan->ThreadEnded(); }));
  // The first file was reached before the change; the second one is left alone.
  EXPECT_FALSE(InStore("a.bin"));
  EXPECT_TRUE(InStore("b.bin"));
  // An ignored detection still counts as found.
  EXPECT_EQ(app.scan->Stats().found.load(), 2);
}

TEST_F(DialogTest, TheLogViewerListsTheLogShowsAnEntryAndClearsAfterTheQuestion) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  {
    BoxAnswerer none({});
    handset::WindowHandle empty = OpenLogViewer(main_);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(handset::GetWindowText(empty), u"日志");
    EXPECT_EQ(handset::ListViewGetItemCount(handset::GetDlgItem(empty, ctl::kLogList)), 0);
    Command(empty, cmd::kLogClear);  // an empty log asks nothing
    EXPECT_TRUE(none.Seen().empty());
    Command(empty, cmd::kLogDone);
    EXPECT_FALSE(handset::IsWindow(empty));
  }
  app.log.WriteLimited(u"手动扫描");
  app.log.WriteLimited(u"V.a,\\x\u0e01.bin,删除成功");  // a character outside the code page
  handset::WindowHandle viewer = OpenLogViewer(main_);
  handset::WindowHandle list = handset::GetDlgItem(viewer, ctl::kLogList);
  const std::vector<std::u16string> rows = Rows(list, 2);
  ASSERT_EQ(rows.size(), 2u);
  LogEntry first{};
  ASSERT_EQ(app.log.Read(0, &first), 1);
  // The newest entry comes first.
  EXPECT_EQ(rows[1], handset::AnsiToWide(first.date) + u"|手动扫描");
  EXPECT_EQ(rows[0].substr(rows[0].find(u'|') + 1), u"V.a,\\x?.bin,删除成功");

  std::u16string when, event;
  {
    WhenShown detail(u"日志", [&](handset::WindowHandle dialog) {
      when = handset::GetWindowText(handset::GetDlgItem(dialog, ctl::kLogDate));
      event = handset::GetWindowText(handset::GetDlgItem(dialog, ctl::kLogEvent));
      handset::PostMessage(dialog, handset::kWmCommand, cmd::kOk, 0);
    }, viewer);
    handset::ListViewSetItemState(list, 1, handset::kLvisSelected, handset::kLvisSelected);
    handset::ListViewNotify note{};
    note.header = {list, static_cast<uintptr_t>(ctl::kLogList), handset::kLvnItemActivate};
    note.item = 1;
    handset::SendMessage(viewer, handset::kWmNotify, ctl::kLogList, reinterpret_cast<intptr_t>(&note));
  }
  EXPECT_EQ(app.selectedLogEntry, 0);
  EXPECT_EQ(when, handset::AnsiToWide(first.date) + u" " + ShownLogTime(first.time));
  EXPECT_EQ(event, u"手动扫描");

  {
    BoxAnswerer answers({1});
    Command(viewer, cmd::kLogClear);
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].text, u"即将删除所有日志条目，是否继续？");
  }
  EXPECT_EQ(handset::ListViewGetItemCount(list), 0);
  EXPECT_EQ(app.log.GetCount(), 0);
  EXPECT_EQ(fs::file_size(ProgramDir() / "KVS.Log"), 0u);
  handset::WindowHandle fresh = OpenLogViewer(main_);
  EXPECT_EQ(handset::ListViewGetItemCount(handset::GetDlgItem(fresh, ctl::kLogList)), 0);
}

// A log longer than the list shows: the newest entries first, a page more each time the
// focus moves past either end, never more than the window's rows, and the entry under the
// focus always the next one in log order; an entry written meanwhile shows at the top.
TEST_F(DialogTest, TheLogViewerReadsThePagesOfALongLogAsTheFocusMoves) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  const int entries = kLogShownRows + kLogPageRows + 7;
  {
    std::string image(4, '\0');
    for (int i = 0; i < 4; ++i) image[static_cast<size_t>(i)] = static_cast<char>((entries >> (8 * i)) & 0xFF);
    for (int n = 0; n < entries; ++n) {
      for (std::string text : {std::string("2025-1-1"), std::string("0:0:0"), std::string("e").append(std::to_string(n))}) {
        image += static_cast<char>(text.size());
        image += '\0';
        image += text;
      }
    }
    std::ofstream(ProgramDir() / "KVS.Log", std::ios::binary | std::ios::trunc) << image;
  }
  ASSERT_TRUE(app.log.Bind(kProgramFolder));
  ASSERT_EQ(app.log.GetCount(), entries);

  handset::WindowHandle viewer = OpenLogViewer(main_);
  handset::WindowHandle list = handset::GetDlgItem(viewer, ctl::kLogList);
  ASSERT_EQ(handset::ListViewGetItemCount(list), kLogPageRows);
  EXPECT_EQ(handset::ListViewGetItemText(list, 0, 1), u"e" + handset::Utf8ToUtf16(std::to_string(entries - 1)));
  handset::SetFocus(list);
  auto focusedEvent = [&] {
    int row = static_cast<int>(handset::SendMessage(list, handset::kLvmGetNextItem, static_cast<uintptr_t>(-1),
                                                    handset::kLvniFocused));
    return row < 0 ? std::string("(none)") : handset::Utf16ToUtf8(handset::ListViewGetItemText(list, row, 1));
  };
  // The rows shown are consecutive entries, newest first.
  auto consecutive = [&] {
    for (int row = 1; row < handset::ListViewGetItemCount(list); ++row) {
      int above = std::stoi(handset::Utf16ToUtf8(handset::ListViewGetItemText(list, row - 1, 1)).substr(1));
      int here = std::stoi(handset::Utf16ToUtf8(handset::ListViewGetItemText(list, row, 1)).substr(1));
      if (here != above - 1) return false;
    }
    return true;
  };
  auto press = [&](uint32_t key, int times, int from, int step) {
    for (int i = 1; i <= times; ++i) {
      handset::SendMessage(list, handset::kWmKeyDown, key, 0);
      int expected = std::clamp(from + step * i, 0, entries - 1);
      ASSERT_EQ(focusedEvent(), std::string("e").append(std::to_string(expected))) << "key " << i;
      ASSERT_LE(handset::ListViewGetItemCount(list), kLogShownRows) << "key " << i;
      ASSERT_TRUE(consecutive()) << "key " << i;
    }
  };
  handset::SendMessage(list, handset::kWmKeyDown, handset::kVkDown, 0);  // the focus comes to the first row
  ASSERT_EQ(focusedEvent(), std::string("e").append(std::to_string(entries - 1)));
  press(handset::kVkDown, entries + 2, entries - 1, -1);  // down past the oldest
  EXPECT_EQ(handset::ListViewGetItemText(list, handset::ListViewGetItemCount(list) - 1, 1), u"e0");
  press(handset::kVkUp, entries + 2, 0, 1);  // and back up past the newest
  EXPECT_EQ(handset::ListViewGetItemText(list, 0, 1), u"e" + handset::Utf8ToUtf16(std::to_string(entries - 1)));

  app.log.SetLimit(1 << 30);
  ASSERT_TRUE(app.log.WriteLimited(u"written meanwhile"));
  handset::SendMessage(list, handset::kWmKeyDown, handset::kVkUp, 0);
  EXPECT_EQ(focusedEvent(), "written meanwhile");

  // An entry opened from the list is the one its row shows.
  for (int i = 0; i < kLogShownRows + 3; ++i) handset::SendMessage(list, handset::kWmKeyDown, handset::kVkDown, 0);
  const std::string shown = focusedEvent();
  std::u16string event;
  {
    WhenShown detail(u"日志", [&](handset::WindowHandle dialog) {
      event = handset::GetWindowText(handset::GetDlgItem(dialog, ctl::kLogEvent));
      handset::PostMessage(dialog, handset::kWmCommand, cmd::kOk, 0);
    }, viewer);
    handset::SendMessage(list, handset::kWmKeyDown, handset::kVkReturn, 0);
  }
  EXPECT_EQ(handset::Utf16ToUtf8(event), shown);
  EXPECT_EQ(app.selectedLogEntry, std::stoi(shown.substr(1)));
  handset::DestroyWindow(viewer);
}

// The service and the inbox's rule client write the same log from processes of their own:
// the viewer lists what they wrote before it opened, and shows at its top what they wrote
// while it is open.
TEST_F(DialogTest, TheLogViewerShowsWhatOtherProgramsWrote) {
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  ASSERT_TRUE(app.log.WriteLimited(u"手动扫描"));
  // A child process with its own copy of the library's list writes the entries.
  auto elsewhere = [&](std::initializer_list<const char16_t*> texts) {
    return handset::testing::RunInChild([&] {
      for (const char16_t* text : texts) {
        if (!app.log.WriteLimited(text)) return 1;
      }
      return 0;
    }) == 0;
  };
  ASSERT_TRUE(elsewhere({u"拦截来电：13800000000,张三", u"Message moved to spam: 13900000001,Spam"}));
  handset::WindowHandle viewer = OpenLogViewer(main_);
  handset::WindowHandle list = handset::GetDlgItem(viewer, ctl::kLogList);
  std::vector<std::u16string> events;
  for (const std::u16string& row : Rows(list, 2)) events.push_back(row.substr(row.find(u'|') + 1));
  EXPECT_EQ(events, (std::vector<std::u16string>{u"Message moved to spam: 13900000001,Spam",
                                                 u"拦截来电：13800000000,张三", u"手动扫描"}));

  ASSERT_TRUE(elsewhere({u"实时监控：EICAR.Test.File,\\a.com,清除成功"}));
  handset::SetFocus(list);
  handset::SendMessage(list, handset::kWmKeyDown, handset::kVkDown, 0);  // the focus comes to the first row
  handset::SendMessage(list, handset::kWmKeyDown, handset::kVkUp, 0);
  ASSERT_EQ(handset::ListViewGetItemCount(list), 4);
  EXPECT_EQ(handset::ListViewGetItemText(list, 0, 1), u"实时监控：EICAR.Test.File,\\a.com,清除成功");
  handset::DestroyWindow(viewer);
}

class ChooserTest : public ScannerWindowTest {
 protected:
  // The tree item under `parent` showing `text`.
  handset::TreeItemHandle Item(handset::TreeItemHandle parent, const std::u16string& text) {
    handset::WindowHandle tree = CKivCEApp::Get().chooserTree;
    // Looks only at the direct children of the parent, so a folder such as Docs has to be expanded
    // before its files are looked up.
    for (auto i = handset::TreeViewGetNextItem(tree, parent, handset::kTvgnChild); i;
         i = handset::TreeViewGetNextItem(tree, i, handset::kTvgnNext)) {
      if (handset::TreeViewGetItemText(tree, i) == text) return i;
    }
    // Records a failure but does not stop the test, which goes on with a null item.
    ADD_FAILURE() << "no item " << handset::Utf16ToUtf8(text);
    return nullptr;
  }
  void Expand(handset::TreeItemHandle item) {
    handset::SendMessage(CKivCEApp::Get().chooserTree, handset::kTvmExpand, handset::kTveExpand,
                         reinterpret_cast<intptr_t>(item));
  }
  // Moves the tree's current item, which is the one the chooser's select command toggles.
  void SelectItem(handset::TreeItemHandle item) {
    handset::SendMessage(CKivCEApp::Get().chooserTree, handset::kTvmSelectItem, handset::kTvgnCaret,
                         reinterpret_cast<intptr_t>(item));
  }
  // The image number is the mark: 1 is checked, 2 partly checked, 3 unchecked.
  uint32_t State(handset::TreeItemHandle item) {
    return handset::TreeViewGetStateImage(CKivCEApp::Get().chooserTree, item);
  }
};

TEST_F(ChooserTest, OneFileCheckedInsideAFolderLimitsTheScanToIt) {
  Plant("Docs/one.bin", virusA_);
  Plant("Docs/two.bin", virusB_);
  Plant("top.bin", virusB_);
  Start();
  CKivCEApp& app = CKivCEApp::Get();
  Command(main_, cmd::kFolderChooser);
  ASSERT_NE(app.chooserTree, nullptr);
  EXPECT_EQ(handset::GetWindowText(app.chooserWindow), u"选择查杀对象");
  handset::TreeItemHandle root = handset::TreeViewGetNextItem(app.chooserTree, nullptr, handset::kTvgnRoot);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(handset::TreeViewGetItemText(app.chooserTree, root), u"\\");
  EXPECT_EQ(State(root), 1u);

  SelectItem(root);
  Command(app.chooserWindow, cmd::kSelect);  // the root and everything off
  EXPECT_EQ(State(root), 3u);
  handset::TreeItemHandle docs = Item(root, u"Docs");
  Expand(docs);
  handset::TreeItemHandle one = Item(docs, u"one.bin");
  SelectItem(one);
  Command(app.chooserWindow, cmd::kSelect);
  EXPECT_EQ(State(one), 1u);
  EXPECT_EQ(State(docs), 2u);
  EXPECT_EQ(State(root), 2u);
  EXPECT_EQ(State(Item(docs, u"two.bin")), 3u);

  // Done hides the chooser; its marks stay for the scan.
  Command(app.chooserWindow, cmd::kDone);
  EXPECT_FALSE(handset::IsWindowVisible(app.chooserWindow));
  Command(main_, cmd::kScan);
  ASSERT_TRUE(PumpUntil([&] { return app.scan && app.scan->IsStopped() && app.scan->ThreadEnded(); }));
  ASSERT_TRUE(PumpPending());  // what the ended scan posted
  EXPECT_EQ(Rows(handset::GetDlgItem(app.scanWindow, ctl::kDetections), 2),
            (std::vector<std::u16string>{u"Worm.Cabir.a|\\Docs\\one.bin"}));
  EXPECT_TRUE(InStore("Docs/two.bin"));
  EXPECT_TRUE(InStore("top.bin"));

  // Shown again, it is the same window with the same marks.
  handset::WindowHandle chooser = app.chooserWindow;
  Command(main_, cmd::kFolderChooser);
  EXPECT_EQ(app.chooserWindow, chooser);
  EXPECT_TRUE(handset::IsWindowVisible(chooser));
  EXPECT_EQ(State(docs), 2u);
}

// On a touch screen a tap on an item's check box toggles it by the rule, whatever the
// control did by itself; a tap on its text only selects it.
TEST_F(ChooserTest, ATapOnTheCheckBoxTogglesByTheRuleAndATapOnTheTextSelects) {
  Plant("Docs/one.bin", virusA_);
  Start(u"PocketPC");
  CKivCEApp& app = CKivCEApp::Get();
  Command(main_, cmd::kFolderChooser);
  ASSERT_NE(app.chooserTree, nullptr);
  handset::TreeItemHandle root = handset::TreeViewGetNextItem(app.chooserTree, nullptr, handset::kTvgnRoot);
  handset::TreeItemHandle docs = Item(root, u"Docs");
  auto selected = [&] { return handset::TreeViewGetNextItem(app.chooserTree, nullptr, handset::kTvgnCaret); };
  struct Case {
    const char16_t* tap;
    uint32_t docsState, rootState;
  };
  const Case cases[] = {
      {u"[x] Docs", 3, 2},  // "\Program Files" and "\Windows" are still checked
      {u"Docs", 3, 2},
      {u"[ ] Docs", 1, 1},
      {u"Docs", 1, 1},
  };
  for (const Case& c : cases) {
    SelectItem(root);
    ASSERT_TRUE(handset::TapText(c.tap));
    ASSERT_TRUE(PumpPending());  // the tap and everything it sets off
    EXPECT_EQ(selected(), docs) << handset::Utf16ToUtf8(c.tap);
    EXPECT_EQ(State(docs), c.docsState) << handset::Utf16ToUtf8(c.tap);
    EXPECT_EQ(State(root), c.rootState) << handset::Utf16ToUtf8(c.tap);
  }
}

TEST_F(DialogTest, TheAboutBoxShowsTheRecordedVersionOnlyWhenItIsAText) {
  Start();
  handset::WindowHandle about = OpenAboutBox(main_);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(handset::GetWindowText(about), u"关于");
  EXPECT_EQ(ItemText(about, ctl::kAboutVersion), u"1.8");
  EXPECT_EQ(ItemText(about, ctl::kAboutUpdateTime), u"2006-12-13");
  EXPECT_FALSE(ItemText(about, 1018).empty());  // the product name of the build
  // The icon is the product's picture.
  const handset::JsonValue described = handset::windows::DescribeTopLevel(about);
  bool icon = false;
  for (const handset::JsonValue& c : described["controls"].Items()) {
    if (c["kind"].AsString() != "icon") continue;
    icon = true;
    EXPECT_EQ(c["picture"].AsString(), "pictures\\175.svg");
  }
  EXPECT_TRUE(icon);
  Command(about, cmd::kOk);
  EXPECT_FALSE(handset::IsWindow(about));

  handset::RegistryKey key;
  ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel", key), 0u);
  ASSERT_EQ(key.SetDword(u"Version", 3), 0u);
  ASSERT_EQ(key.SetString(u"UpdateTime", u"2026-12-18"), 0u);
  about = OpenAboutBox(main_);
  EXPECT_EQ(ItemText(about, ctl::kAboutVersion), u"1.8");
  EXPECT_EQ(ItemText(about, ctl::kAboutUpdateTime), u"2006-12-13");
  ASSERT_EQ(key.SetString(u"Version", u"2.0.1"), 0u);
  handset::WindowHandle second = OpenAboutBox(main_);  // every command opens a new box
  EXPECT_NE(second, about);
  EXPECT_EQ(ItemText(second, ctl::kAboutVersion), u"2.0.1");
  EXPECT_EQ(ItemText(second, ctl::kAboutUpdateTime), u"2026-12-18");
}

}  // namespace
}  // namespace scannertest
