// The main window, its rows, buttons and commands, and the scanner's message loop.
#include "MainWindow.h"

#include "AboutBox.h"
#include "CKivCEApp.h"
#include "FolderChooser.h"
#include "HandsetKind.h"
#include "KivCEBuild.h"
#include "LogViewer.h"
#include "ProgramWindow.h"
#include "QuarantineWindow.h"
#include "ScanScreen.h"
#include "ScanWindow.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "SettingsDialog.h"
#include "SuitePrograms.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

#include <iterator>

namespace {

constexpr IconRow kMainRows[] = {
    {u"40050", 0}, {u"40133", 1}, {u"40111", 2}, {u"40112", 3}, {u"40113", 4}, {u"1001", 5}, {u"40150", 9},
};
constexpr int kMainRowCount = 7;
// Icons of the program's image list: the main rows' first six, the virus-scan screen's
// three, then the quarantine's row.
constexpr int kListIcons[] = {184, 189, 176, 177, 178, 179, 180, 182, 183, res::kQuarantineIcon};

struct PocketButton {
  int id;
  int x, y, width, height;
  int normalPicture, pressedPicture;
};
// The first three entries must stay in the order of the menu's submenus, because ShowPocketMenu
// uses one index for both the submenu and the button it opens from.
constexpr PocketButton kPocketButtons[] = {
    {cmd::kPopupOperation, 2, 272, 28, 19, 122, 127},
    {cmd::kPopupTools, 34, 272, 28, 19, 123, 128},
    {cmd::kPopupHelp, 66, 272, 28, 19, 124, 129},
    {cmd::kUpgradeButton, 112, 274, 16, 15, 125, 130},
    {cmd::kFolderChooser, 138, 274, 16, 15, 126, 131},
};

// The list's own window procedure, saved when MainListProc replaces it; MainListProc hands it
// every message it does not consume.
handset::WindowProcedure g_listProcedure = nullptr;

void StartOrSay(handset::WindowHandle owner, const SuiteProgram& program) {
  CKivCEApp& app = CKivCEApp::Get();
  if (StartSuiteProgram(app.programFolder, program)) return;
  app.Message(owner, app.Text(program.failure),
              handset::kMbOk | handset::kMbIconInformation);
}

void ConfirmUpgrade(handset::WindowHandle owner, bool fromList) {
  CKivCEApp& app = CKivCEApp::Get();
  std::u16string caption = fromList ? app.Text(u"IDS_CONFIRM") : app.title;
  int answer = handset::MessageBox(
      owner, app.Text(u"IDS_CONNECT_GPRS"), caption,
      handset::kMbYesNo | handset::kMbIconInformation);
  if (answer == handset::kIdYes) StartOrSay(owner, kUpgradeProgram);
}

// `index` picks both the submenu and the button, so 1 opens the tools menu at the kPopupTools
// button. A missing menu, submenu or button rectangle means that nothing opens.
void ShowPocketMenu(handset::WindowHandle window, int index) {
  CKivCEApp& app = CKivCEApp::Get();
  if (!app.pocketMenu) return;
  handset::MenuHandle popup = handset::GetSubMenu(app.pocketMenu, index);
  if (!popup) return;
  handset::WindowHandle button = handset::GetDlgItem(window, kPocketButtons[index].id);
  handset::Rect r;
  if (!handset::GetWindowRect(button, &r)) return;
  // Bottom alignment puts the menu's lower edge at the button's top, so it opens upwards from
  // buttons that lie near y 272. GetWindowRect gives the screen coordinates this call expects, and
  // the chosen item comes back to `window` as a command message.
  handset::TrackPopupMenu(popup, handset::kTpmLeftAlign | handset::kTpmBottomAlign, r.left, r.top, window);
}

// The list's keys: the digits 1 to 7 run their row at once; everything else is the list's.
intptr_t MainListProc(handset::WindowHandle list, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == handset::kWmChar) {
    int row = RowOfDigit(wParam, kMainRowCount);
    if (row >= 0) {
      RunMainRow(handset::GetParent(list), row);
      // The digit is consumed here; passed on, it would also start the list's own search by typed
      // character.
      return 0;
    }
  }
  return handset::CallWindowProc(g_listProcedure, list, message, wParam, lParam);
}

void CreateSmartphoneContent(handset::WindowHandle window) {
  CKivCEApp& app = CKivCEApp::Get();
  app.mainBar = CreateScannerBar(window, res::kMainBar);
  handset::Rect client;
  handset::GetClientRect(window, &client);
  app.mainList = handset::CreateWindow(
      handset::kListViewClass, u"", handset::kWsChild | handset::kWsVisible | handset::kLvsReport |
          handset::kLvsNoColumnHeader | handset::kLvsSingleSel | handset::kLvsOwnerDrawFixed,
      0, 0, client.Width(), client.Height(), window, ctl::kMainList, app.instance);
  if (!app.mainList) return;
  if (!app.images) {
    app.images = handset::ImageListCreate(16, 16, 0, static_cast<int>(std::size(kListIcons)), 0);
    for (int icon : kListIcons) handset::ImageListAddIcon(app.images, app.instance, icon);
  }
  FillIconList(app.mainList, kMainRows, kMainRowCount, u"Path");
  g_listProcedure = reinterpret_cast<handset::WindowProcedure>(
      handset::SetWindowLong(app.mainList, handset::kGwlWndProc, reinterpret_cast<intptr_t>(&MainListProc)));
}

void CreatePocketContent(handset::WindowHandle window) {
  CKivCEApp& app = CKivCEApp::Get();
  app.pocketMenu = handset::LoadMenu(app.instance, res::kPocketMenu);
  // Relabels the three popup submenus; the second half of the condition skips the loop when the
  // menu could not be loaded.
  for (int i = 0; i < 3 && app.pocketMenu; ++i) RelabelScannerMenu(handset::GetSubMenu(app.pocketMenu, i));
  // Each button's control id is also its command id, so a press arrives as a command message that
  // RunMainCommand can look up without any translation.
  for (const PocketButton& b : kPocketButtons) {
    handset::CreateWindow(handset::kButtonClass, u"", handset::kWsChild | handset::kWsVisible | handset::kBsOwnerDraw,
                          b.x, b.y, b.width, b.height, window, b.id, app.instance);
  }
}

// Finds the button by control id and draws its pressed or normal picture according to the selected
// bit. An id outside the table draws nothing.
void DrawPocketButton(const handset::DrawItemInfo& item) {
  CKivCEApp& app = CKivCEApp::Get();
  for (const PocketButton& b : kPocketButtons) {
    if (static_cast<int>(item.controlId) != b.id) continue;
    bool pressed = (item.state & handset::kOdsSelected) != 0;
    handset::DrawPicture(item.surface, app.instance, pressed ? b.pressedPicture : b.normalPicture, item.rect);
  }
}

intptr_t MainWindowProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmCreate:
      // Stored during creation, so the handle is available before CreateMainWindow returns. A
      // platform type other than the two below gets a window without content.
      app.mainWindow = window;
      if (app.platformType == kPlatformSmartphone) {
        CreateSmartphoneContent(window);
      } else if (app.platformType == kPlatformPocketPc) {
        CreatePocketContent(window);
      }
      return 0;
    case handset::kWmSize:
      // The list is null in the picture-button layout and until it has been created, so there may
      // be nothing to resize. The new client width is in the low word of lParam and the height in
      // the high word.
      if (app.mainList) {
        handset::MoveWindow(app.mainList, 0, 0, static_cast<int>(handset::LowWord(static_cast<uintptr_t>(lParam))),
                            static_cast<int>(handset::HighWord(static_cast<uintptr_t>(lParam))));
      }
      return 0;
    case handset::kWmActivate:
      if (handset::LowWord(wParam) != handset::kWaInactive && app.mainList) handset::SetFocus(app.mainList);
      return 0;
    case handset::kWmPaint: {
      // Pocket PC: the background picture at the top-left corner, under the buttons.
      handset::PaintInfo paint;
      handset::DrawSurface surface = handset::BeginPaint(window, &paint);
      if (surface == nullptr) return 0;
      if (app.platformType == kPlatformPocketPc) {
        const handset::PictureResource* background = handset::FindPicture(app.instance, res::kPocketBackground);
        // The rectangle takes the picture's own width and height, so it is drawn unscaled; if the
        // picture is not found, painting still goes on to EndPaint.
        if (background != nullptr)
          handset::DrawPicture(surface, app.instance, res::kPocketBackground,
                               handset::Rect{0, 0, background->width, background->height});
      }
      handset::EndPaint(window, &paint);
      return 0;
    }
    case handset::kWmDrawItem: {
      auto* item = reinterpret_cast<const handset::DrawItemInfo*>(lParam);
      if (item == nullptr) return 0;
      // Both layouts draw through this message: list rows and picture buttons are told apart by
      // the control type.
      if (item->controlType == handset::kOdtListView) {
        DrawIconRow(*item, app.screenClass == 1 ? res::kMainBackgroundSmall : res::kMainBackground, kMainRows,
                    kMainRowCount);
      } else if (item->controlType == handset::kOdtButton) {
        DrawPocketButton(*item);
      }
      return 1;
    }
    case handset::kWmNotify: {
      auto* header = reinterpret_cast<const handset::NotifyHeader*>(lParam);
      if (header && header->from == app.mainList &&
          header->code == handset::kLvnItemActivate) {
        int row = static_cast<int>(handset::SendMessage(app.mainList, handset::kLvmGetNextItem,
                                                        static_cast<uintptr_t>(-1), handset::kLvniSelected));
        if (row >= 0) RunMainRow(window, row);
      }
      return 0;
    }
    case handset::kWmCommand:
      // Buttons, menu items, soft keys and accelerators all arrive here with the command in the
      // low word. `fromList` is false because list rows go through RunMainRow instead.
      RunMainCommand(window, static_cast<int>(handset::LowWord(wParam)), false);
      return 0;
    // This message and the next are sent by DispatchScannerMessage, so the scan's outcome is shown
    // on the thread that owns the window.
    case kMsgShowSummary:
      ShowScanSummary();
      return 0;
    case kMsgShowDatabaseFailure:
      ShowScanDatabaseFailure();
      return 0;
    case handset::kWmClose:
      handset::DestroyWindow(window);
      return 0;
    case handset::kWmDestroy:
      // Only the window recorded as the main one may clear the handles and end the loop. They are
      // nulled because other code tests them before use, and PostQuitMessage makes GetMessage
      // return 0.
      if (app.mainWindow == window) {
        app.mainWindow = nullptr;
        app.mainList = nullptr;
        app.mainBar = nullptr;
        handset::PostQuitMessage(0);
      }
      return 0;
  }
  return handset::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

bool RegisterMainWindowClass() {
  CKivCEApp& app = CKivCEApp::Get();
  return RegisterProgramWindowClass(MainWindowProc, app.instance, app.className);
}

handset::WindowHandle CreateMainWindow() {
  CKivCEApp& app = CKivCEApp::Get();
  return CreateProgramWindow(app.className, app.title, app.instance);
}

void RunMainRow(handset::WindowHandle owner, int row) {
  switch (row) {
    case 0: RunMainCommand(owner, cmd::kScanScreen, true); break;
    case 1: RunMainCommand(owner, cmd::kCallWarden, true); break;
    case 2: RunMainCommand(owner, cmd::kSms, true); break;
    case 3: RunMainCommand(owner, cmd::kTaskView, true); break;
    case 4: RunMainCommand(owner, cmd::kUpgrade, true); break;
    case 5: RunMainCommand(owner, cmd::kAbout, true); break;
    case 6: RunMainCommand(owner, cmd::kQuarantine, true); break;
  }
}

void RunMainCommand(handset::WindowHandle owner, int command, bool fromList) {
  CKivCEApp& app = CKivCEApp::Get();
  std::optional<MainCommand> found = FindMainCommand(command);
  if (!found) return;
  switch (found->action) {
    case MainAction::kPopupMenu: ShowPocketMenu(owner, found->popupIndex); break;
    case MainAction::kAbout: OpenAboutBox(owner); break;
    case MainAction::kUpgrade: ConfirmUpgrade(owner, fromList); break;
    case MainAction::kExit:
      if (app.chooserWindow) {
        handset::DestroyWindow(app.chooserWindow);
        app.chooserWindow = nullptr;
        app.chooserTree = nullptr;
      }
      if (app.mainWindow) handset::DestroyWindow(app.mainWindow);
      break;
    case MainAction::kCommunityPage: OpenInBrowser(kCommunityPageAddress); break;
    case MainAction::kHomePage: OpenInBrowser(kHomePageAddress); break;
    case MainAction::kHelp:
      OpenInBrowser(HelpPagePath(app.programFolder, app.Text(kHelpFileText), app.platformType == kPlatformPocketPc));
      break;
    case MainAction::kScanScreen: OpenScanScreen(owner); break;
    case MainAction::kFolderChooser: ShowOrHideFolderChooser(); break;
    case MainAction::kSettings: RunSettingsDialog(owner); break;
    case MainAction::kStartSms: StartOrSay(owner, kSmsProgram); break;
    case MainAction::kStartTaskView: StartOrSay(owner, kTaskViewProgram); break;
    case MainAction::kScanWindow: ShowScanWindow(app.mainWindow ? app.mainWindow : owner); break;
    case MainAction::kStartCallWarden: StartOrSay(owner, kCallProgram); break;
    case MainAction::kLogViewer: OpenLogViewer(owner); break;
    case MainAction::kQuarantine: OpenQuarantineWindow(owner); break;
  }
}

// The order of the steps matters: thread messages first, then accelerators, then dialog keys, then
// normal dispatch. The first step that takes a message ends its handling.
void DispatchScannerMessage(const handset::Message& m) {
  CKivCEApp& app = CKivCEApp::Get();
  // Loaded once, on the first message, so app.instance must be set before the loop starts.
  static const handset::AcceleratorHandle accelerators = handset::LoadAccelerators(app.instance, res::kAccelerators);
  // A message posted to a thread has no window, and DispatchMessage would drop it. It is turned
  // into a message sent to the main window, or discarded if that window is gone.
  if (m.window == nullptr && m.message == kMsgScanFinished) {
    if (app.mainWindow) handset::SendMessage(app.mainWindow, kMsgShowSummary, 0, 0);
    return;
  }
  if (m.window == nullptr && m.message == kMsgDatabaseFailed) {
    if (app.mainWindow) handset::SendMessage(app.mainWindow, kMsgShowDatabaseFailure, 0, 0);
    return;
  }
  if (accelerators && app.mainWindow && handset::TranslateAccelerator(app.mainWindow, accelerators, m)) return;
  // Modeless dialogs such as the log list have no loop of their own, so their Tab, Enter and arrow
  // keys work only if IsDialogMessage sees the message here.
  handset::WindowHandle active = handset::GetActiveWindow();
  if (active && handset::IsDialog(active) && handset::IsDialogMessage(active, m)) return;
  // Produces the character messages from key presses that MainListProc needs for its digit
  // shortcuts.
  handset::TranslateMessage(m);
  handset::DispatchMessage(m);
}

int RunScannerLoop() {
  handset::Message m;
  int got;
  while ((got = handset::GetMessage(&m)) > 0) DispatchScannerMessage(m);
  // GetMessage returns 0 for the quit message, whose wParam is the exit code, and a negative value
  // on error; an error also ends the loop, with code 0.
  return got == 0 ? static_cast<int>(m.wParam) : 0;
}
