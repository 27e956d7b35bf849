// ScreenTest.exe: a small program of the handset with what the suite's screens have: a
// main window with a list, a soft-key bar with a popup menu, a modal dialog with a number
// field and a spin list, and message boxes. The screen scenarios drive it.
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"
#include "handset/Program.h"
#include "handset/Resources.h"
#include "handset/Shell.h"
#include "handset/Text.h"
#include "handset/Window.h"

using namespace handset;

namespace {

// The bar and the menu may share the number 100, since kResources keeps them in separate tables.
constexpr int kMainBar = 100, kMainMenu = 100, kDialogBar = 101;
constexpr int kMenuKey = 40001, kConfirmKey = 40002;
constexpr int kSettings = 40010, kAbout = 40011, kExit = 40012, kNotify = 40013;
constexpr int kTrayMenu = 120, kRealTime = 40030, kCard = 40031, kTrayIcon = 103, kTrayId = 5000;
constexpr uint32_t kTrayMessage = kWmUser + 100;
// Must equal the number in the bubble's button name, cmd:10: pressing the button sends that
// command to the sink window.
constexpr int kBubbleOk = 10;
constexpr int kOk = 40020, kCancel = 40021;
constexpr int kSettingsDialog = 110, kNumberLabel = 1001, kNumber = 1002, kChoice = 1003, kSpinner = 1004;
constexpr int kList = 2001, kStatus = 2002;

const MenuEntry kMenuEntries[] = {
    MenuPopup(u"菜单"), MenuItem(kSettings, u"设置"), MenuItem(kAbout, u"关于"), MenuItem(kNotify, u"通知"),
    MenuSeparator(),    MenuItem(kExit, u"退出"),     MenuEnd(),
};
const MenuEntry kTrayEntries[] = {
    MenuPopup(u"tray"), MenuItem(kRealTime, u"实时扫描"), MenuItem(kCard, u"插卡扫描"), MenuEnd(),
};
const MenuTemplate kMenus[] = {{kMainMenu, kMenuEntries}, {kTrayMenu, kTrayEntries}};
const PictureResource kPictures[] = {{kTrayIcon, u"tray.png", 16, 16}};
const SoftKeyButtonTemplate kMainButtons[] = {{kMenuKey, u"菜单", 0}, {kConfirmKey, u"确认"}};
const SoftKeyButtonTemplate kDialogButtons[] = {{kOk, u"确定"}, {kCancel, u"取消"}};
const SoftKeyBarTemplate kBars[] = {{kMainBar, kMainMenu, kMainButtons}, {kDialogBar, 0, kDialogButtons}};
// The order counts: with the auto-buddy style the spinner attaches to the control before it, so
// kSpinner must directly follow kChoice. It also starts where the list ends, at 4 + 180 = 184.
const DialogItemTemplate kSettingsItems[] = {
    {kStaticClass, u"号码：", kNumberLabel, kWsVisible, 4, 4, 200, 18},
    {kEditClass, u"", kNumber, kWsVisible | kWsTabStop | kEsNumber, 4, 24, 200, 20},
    {kListBoxClass, u"", kChoice, kWsVisible | kWsTabStop, 4, 50, 180, 20},
    {kUpDownClass, u"", kSpinner, kWsVisible | kUdsAutoBuddy | kUdsExpandable, 184, 50, 20, 20},
};
const DialogTemplate kDialogs[] = {{kSettingsDialog, u"设置", 0, 0, 0, 0, 0, kSettingsItems}};
const ResourceTable kResources{kDialogs, kMenus, kBars, {}, kPictures};
ResourceRegistration registration(nullptr, &kResources);

WindowHandle mainWindow, list, status;
// -1 means nothing chosen yet, or for the number an empty field. Both live only as long as the
// process and carry the values from one opening of the dialog to the next.
int savedNumber = -1, savedChoice = -1;
bool realTime = true;

// The bubble's script must never run: the screen shows bubbles in a sandbox.
constexpr char16_t kBubbleHtml[] =
    u"<html><body>文件路径：<font color=\"#FF0000\"><b>\\Storage Card\\a.exe</b></font>"
    u"<script>document.body.textContent='SCRIPT RAN'</script>"
    u"<p align=right><input type=button name='cmd:10' value='确定'></p></body></html>";

// Runs when the tray icon is pressed. The menu opens upwards from the top left corner of the input
// panel's button; without that window nothing opens.
void OpenTrayMenu(WindowHandle owner) {
  WindowHandle sip = FindWindow(u"MS_SIPBUTTON", u"");
  Rect r;
  if (sip == nullptr || !GetWindowRect(sip, &r)) return;
  MenuHandle menu = LoadMenu(nullptr, kTrayMenu);
  MenuHandle popup = GetSubMenu(menu, 0);
  // The menu is loaded anew each time, so the check mark has to be set from realTime before
  // showing it.
  CheckMenuItem(popup, kRealTime, kMfByCommand | (realTime ? kMfChecked : kMfUnchecked));
  TrackPopupMenu(popup, kTpmBottomAlign, r.left, r.top, owner);
  // Frees the popup too, as it belongs to the loaded menu.
  DestroyMenu(menu);
}

intptr_t SettingsProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmInitDialog: {
      InitDialog({kShidimFlags, dialog, kShidifSizeDlgFullScreen});
      SoftKeyBarInfo bar;
      bar.owner = dialog;
      bar.barId = kDialogBar;
      if (!CreateSoftKeyBar(&bar)) EndDialog(dialog, -1);
      SendMessage(bar.bar, kShcmbmOverrideKey, kVkTBack,
                  MakeOverrideFlags(kShmbofNoDefault | kShmbofNotify, kShmbofNoDefault | kShmbofNotify));
      for (const char16_t* t : {u"拒绝接听", u"照常应答"})
        SendDlgItemMessage(dialog, kChoice, kLbAddString, 0, reinterpret_cast<intptr_t>(t));
      // With nothing saved the first entry is selected; the number field stays empty, as 0 would
      // be a real value.
      SendDlgItemMessage(dialog, kChoice, kLbSetCurSel, savedChoice < 0 ? 0 : savedChoice, 0);
      if (savedNumber >= 0) SetDlgItemInt(dialog, kNumber, static_cast<unsigned>(savedNumber), false);
      return 1;
    }
    case kWmCommand:
      // A non-zero lParam marks a notification from one of the controls; only commands from the
      // soft keys or the keyboard, which carry 0, may close the dialog.
      if (lParam != 0) return 1;
      if (LowWord(wParam) == kOk || LowWord(wParam) == kIdOk) {
        bool ok = false;
        unsigned n = GetDlgItemInt(dialog, kNumber, &ok, false);
        // An empty field leaves ok false and is stored as -1, while a typed 0 is kept as 0.
        savedNumber = ok ? static_cast<int>(n) : -1;
        savedChoice = static_cast<int>(SendDlgItemMessage(dialog, kChoice, kLbGetCurSel, 0, 0));
        EndDialog(dialog, kIdOk);
      } else if (LowWord(wParam) == kCancel || LowWord(wParam) == kIdCancel) {
        // Leaves savedNumber and savedChoice as they were.
        EndDialog(dialog, kIdCancel);
      }
      return 1;
  }
  return 0;
}

// Gives 号码 42 for a saved 42 and 号码 - for -1. It runs after Cancel as well, so it also replaces a
// text that another command left there.
void ShowStatus() {
  std::u16string text = u"号码 " + (savedNumber < 0 ? std::u16string(u"-") : ToDecimal(savedNumber));
  SetWindowText(status, text);
}

intptr_t MainProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmCreate: {
      SoftKeyBarInfo bar;
      bar.owner = window;
      bar.barId = kMainBar;
      // A result of -1 makes CreateWindow fail, and ProgramMain then ends with 1.
      if (!CreateSoftKeyBar(&bar)) return -1;
      Rect client;
      GetClientRect(window, &client);
      status = CreateWindow(kStaticClass, u"号码 -", kWsChild | kWsVisible, 0, 0, client.Width(), 18, window, kStatus);
      list = CreateWindow(kListViewClass, u"", kWsChild | kWsVisible | kLvsReport | kLvsSingleSel, 0, 20,
                          client.Width(), client.Height() - 20, window, kList);
      SendMessage(list, kLvmSetExtendedStyle, kLvsExFullRowSelect, kLvsExFullRowSelect);
      ListViewInsertColumn(list, 0, u"名称", client.Width() / 2);
      ListViewInsertColumn(list, 1, u"号码", client.Width() / 2);
      const char16_t* rows[][2] = {{u"病毒扫描", u"1"}, {u"来电防火墙", u"2"}, {u"短信防火墙", u"3"}};
      for (int i = 0; i < 3; ++i) {
        // A row has to exist before its second column can be set, so the insertion comes first.
        ListViewInsertItem(list, i, rows[i][0]);
        ListViewSetItemText(list, i, 1, rows[i][1]);
      }
      ListViewSetItemState(list, 0, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
      return 0;
    }
    case kWmActivate:
      // Without this the keys would go to the main window rather than the list, also when a dialog
      // or message box has closed and the window is active again.
      if (LowWord(wParam) != kWaInactive) SetFocus(list);
      return 0;
    case kWmNotify: {
      auto* n = reinterpret_cast<ListViewNotify*>(lParam);
      // Just the shared header is read until the code matches, because the item field exists only
      // in the list's notifications.
      if (n->header.code == kLvnItemActivate) {
        std::u16string row = ListViewGetItemText(list, n->item, 0);
        MessageBox(window, row, u"屏幕测试", kMbOk | kMbIconInformation);
      }
      return 0;
    }
    case kWmCommand:
      switch (LowWord(wParam)) {
        case kSettings:
          DialogBox(nullptr, kSettingsDialog, window, SettingsProc);
          // DialogBox returns after the dialog has closed, so the saved values are final here.
          ShowStatus();
          break;
        case kAbout:
          MessageBox(window, u"Tarvel杀毒 1.8", u"关于", kMbOk | kMbIconInformation);
          break;
        case kConfirmKey:
          if (MessageBox(window, u"是否继续？", u"屏幕测试", kMbYesNo | kMbIconQuestion) == kIdYes)
            SetWindowText(status, u"已确认");
          break;
        case kNotify: {
          ShellNotification n;
          n.id = 1;
          n.sink = window;
          n.html = kBubbleHtml;
          n.title = u"屏幕测试";
          ShellNotificationAdd(&n);
          break;
        }
        case kBubbleOk:
          SetWindowText(status, u"通知已确认");
          break;
        case kRealTime:
          realTime = !realTime;
          SetWindowText(status, realTime ? u"实时扫描 开" : u"实时扫描 关");
          break;
        case kExit:
          // Leads to kWmDestroy, which removes the tray icon and ends the message loop.
          DestroyWindow(window);
          break;
      }
      return 0;
    case kWmFileChangeInfo: {
      auto* change = reinterpret_cast<const FileChangeInfo*>(lParam);
      if (change->eventId == kShcneCreate && change->item1) SetWindowText(status, u"新文件 " + std::u16string(change->item1));
      // Freed for the ignored events too, and only after the status text has copied item1 out.
      ShellChangeNotifyFree(change);
      return 0;
    }
    case kTrayMessage:
      // The tray's message carries the icon's id in wParam and the mouse message in lParam.
      if (wParam == kTrayId && lParam == kWmLButtonDown) OpenTrayMenu(window);
      return 0;
    case kWmDestroy: {
      NotifyIconData icon;
      // The window and the id together name the icon, so both must match those given to kNimAdd.
      icon.window = window;
      icon.id = kTrayId;
      ShellNotifyIcon(kNimDelete, &icon);
      PostQuitMessage(0);
      return 0;
    }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int ProgramMain(ModuleHandle instance, std::u16string_view commandLine, int showCommand) {
  WindowClass c;
  c.className = u"ScreenTestWindow";
  c.procedure = MainProc;
  c.instance = instance;
  RegisterClass(c);
  // Started with "other" it is a second program with its own title, so that the
  // scenarios have two programs to bring in front of each other.
  const std::u16string title = commandLine == u"other" ? u"另一个窗口" : u"屏幕测试";
  // A second start brings the first one forward.
  if (WindowHandle running = FindWindow(u"ScreenTestWindow", title)) {
    SetForegroundWindow(running);
    return 0;
  }
  // MainProc handles kWmCreate inside this call, before mainWindow is assigned, so the handler
  // must use its own window parameter.
  mainWindow = CreateWindow(u"ScreenTestWindow", title, kWsVisible, kUseDefault, kUseDefault, kUseDefault,
                            kUseDefault, nullptr, 0, instance);
  if (mainWindow == nullptr) return 1;
  // Without a shell there is no tray; the program runs on without its icon.
  NotifyIconData icon;
  icon.window = mainWindow;
  icon.id = kTrayId;
  icon.flags = kNifMessage | kNifIcon;
  icon.callbackMessage = kTrayMessage;
  icon.icon = LoadIcon(instance, kTrayIcon);
  ShellNotifyIcon(kNimAdd, &icon);
  FileChangeNotifyEntry everything;
  ShellChangeNotifyRegister(mainWindow, &everything);
  return RunMessageLoop();
}
