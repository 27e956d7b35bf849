// The upgrade window's creation, its messages and the program's message loop.
#include "UpgradeWindow.h"

#include "CMuiMenuBar.h"
#include "CUpdateSet.h"
#include "DownloadWorker.h"
#include "LanguageFormat.h"
#include "PlatformType.h"
#include "ProgramWindow.h"
#include "ServerDialog.h"
#include "UpgradeApp.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

namespace h = handset;

// How long a changed server waits for the failed run's worker to return before running
// the update again.
constexpr uint32_t kWorkerEndWait = 5000;

// Builds the upgrade window and turns the worker's outcomes into what the user sees.
// CreateUpgradeWindow runs BuildWindow through the create message, and BuildWindow starts the
// worker last. The worker posts outcomes to the main thread, where RunUpgradeLoop maps them with
// WindowMessageOf and sends them to UpgradeWindowProc. The instance, texts, title and platform
// type in CUpgradeApp must be set before the window is created, and the class must be registered
// first.
CUpgradeApp& App() { return CUpgradeApp::Get(); }

int Box(const std::u16string& text, uint32_t type) {
  return h::MessageBox(App().mainWindow, text, App().title, type);
}

// The latest version already installed: the bar is full.
void ShowDone(const std::u16string& text) {
  h::SetWindowText(App().status, text);
  Box(text, h::kMbOk | h::kMbIconInformation);
  h::SendMessage(App().progress, h::kPbmSetPos, 100, 0);
}

// The long text of a failure, with the address the run tried when it tried one.
std::u16string WithTriedAddress(std::u16string text) {
  std::u16string address;
  {
    h::CriticalSectionLock hold(App().refusedLock);
    address = App().triedAddress;
  }
  if (address.empty()) return text;
  std::u16string format = App().Text(u"msg_addr");
  return text + u" " + FormatLanguageText(format.c_str(), UpgradeText(u"msg_addr").Default(), {address});
}

// A failure: the bar goes back to empty, since nothing was updated, and the run can be
// made again with another update server.
void ShowFailure(const std::u16string& shortText, const std::u16string& longText) {
  App().runFailed = true;
  h::SendMessage(App().progress, h::kPbmSetPos, 0, 0);
  h::SetWindowText(App().status, shortText);
  Box(WithTriedAddress(longText), h::kMbOk | h::kMbIconInformation);
}

// Why a set was refused, with the file it names.
std::u16string RefusalText(uintptr_t reason) {
  std::u16string file;
  {
    h::CriticalSectionLock hold(App().refusedLock);
    file = App().refusedFile;
  }
  struct Reason {
    uintptr_t reason;
    UpgradeText text;
  };
  static constexpr Reason kReasons[] = {
      {kSetNoKey, u"msg_rkey"},         {kSetNoList, u"msg_rnol"},       {kSetBadSignature, u"msg_rsig"},
      {kSetBadList, u"msg_rlst"},       {kSetConfMismatch, u"msg_rcnf"}, {kSetBadName, u"msg_rnam"},
      {kSetFileMismatch, u"msg_rfil"},  {kSetReservedName, u"msg_rres"}, {kSetFetchFailed, u"msg_rget"},
  };
  for (const Reason& r : kReasons) {
    if (r.reason != reason) continue;
    std::u16string format = App().Text(r.text);
    return FormatLanguageText(format.c_str(), r.text.Default(), {file});
  }
  return App().Text(u"msg_fou");
}

bool BuildWindow(h::WindowHandle window, const h::CreateInfo* info) {
  CUpgradeApp& app = App();
  app.mainWindow = window;
  {
    h::CriticalSectionLock hold(app.texts.Lock());
    if (!CreateRelabelledBar(window, kUpgradeBar, app.instance, app.texts.Table(), kUpgradeSection)) return false;
  }
  h::Rect client{};
  h::GetClientRect(window, &client);
  int w = client.Width() > 0 ? client.Width() : info->width;
  int hgt = client.Height() > 0 ? client.Height() : info->height;
  // The Pocket PC's soft-key bar covers the bottom of the client area.
  if (app.platformType == kPlatformPocketPc) hgt -= h::kSoftKeyBarHeight;
  constexpr uint32_t kChild = h::kWsChild | h::kWsVisible;
  app.progress = h::CreateWindow(h::kProgressClass, u"", kChild | h::kPbsSmooth, 0, hgt - 16, w, 15, window,
                                 kProgressId, app.instance);
  app.status = h::CreateWindow(h::kStaticClass, u"", kChild | h::kWsBorder | h::kSsCenter, 0, hgt - 48, w, 31, window,
                               kStatusId, app.instance);
  if (!app.progress || !app.status) return false;
  h::SetWindowText(app.status, app.Text(u"msg_ulog"));
  h::SendMessage(app.progress, h::kPbmSetRange, 0, static_cast<intptr_t>(h::MakeParam(0, 100)));
  h::SendMessage(app.progress, h::kPbmSetPos, 2, 0);
  app.log = h::CreateWindow(h::kListBoxClass, u"", kChild, 0, 0, w, hgt - 49, window, kLogId, app.instance);
  if (!app.log) return false;
  std::u16string first = app.Text(u"app_title");
  h::SendMessage(app.log, h::kLbAddString, 0, reinterpret_cast<intptr_t>(first.c_str()));
  h::SendMessage(app.progress, h::kPbmSetPos, 3, 0);
  app.runFailed = false;
  StartDownloadWorker();
  return true;
}

// The menu's update server: a changed address runs a failed update again at once, with
// the new address; a run still going keeps the address it started with.
void OnServerCommand(h::WindowHandle window) {
  CUpgradeApp& app = App();
  if (!RunServerDialog(window) || !app.runFailed) return;
  if (app.worker && app.worker->WaitServingSentMessages(kWorkerEndWait) != h::kWaitObject0) return;
  app.runFailed = false;
  h::SetWindowText(app.status, app.Text(u"msg_ulog"));
  h::SendMessage(app.progress, h::kPbmSetPos, 3, 0);
  StartDownloadWorker();
}

void OnExitKey(h::WindowHandle window) {
  if (App().finished) {
    h::DestroyWindow(window);
    return;
  }
  // The Pocket PC asks the question with Yes and No, so that a user can also stay; the
  // Smartphone's box has OK only and Back closes it with OK.
  if (App().platformType == kPlatformPocketPc) {
    if (Box(App().Text(u"msg_eui"), h::kMbYesNo | h::kMbIconQuestion) == h::kIdYes) h::DestroyWindow(window);
    return;
  }
  if (Box(App().Text(u"msg_eui"), h::kMbOk | h::kMbIconInformation) == h::kIdOk)
    h::DestroyWindow(window);
}

}  // namespace

intptr_t UpgradeWindowProc(h::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CUpgradeApp& app = App();
  switch (message) {
    case h::kWmCreate:
      return BuildWindow(window, reinterpret_cast<const h::CreateInfo*>(lParam)) ? 0 : -1;
    case h::kWmDestroy:
      h::PostQuitMessage(0);
      return 0;
    case h::kWmCommand:
      if (h::LowWord(wParam) == kExitCommand) {
        OnExitKey(window);
        return 0;
      }
      if (h::LowWord(wParam) == kServerCommand) {
        OnServerCommand(window);
        return 0;
      }
      break;
    case kWmApplierStarted:
      app.finished = true;
      return 0;
    case kWmNotNewer: {
      app.finished = true;
      ShowDone(app.Text(u"msg_lvai"));
      return 0;
    }
    case kWmGprsFailed:
      ShowFailure(app.Text(u"msg_fou"),
                  app.Text(u"msg_fign"));
      return 0;
    case kWmServerConfFailed:
      ShowFailure(app.Text(u"msg_fou"),
                  app.Text(u"msg_fou2"));
      return 0;
    case kWmInstalledConfFailed:
      ShowFailure(app.Text(u"msg_lcf"),
                  app.Text(u"msg_lcf2"));
      return 0;
    case kWmApplierFailed:
      ShowFailure(app.Text(u"msg_flup"),
                  app.Text(u"msg_flup2"));
      return 0;
    case kWmSetRefused:
      ShowFailure(app.Text(u"msg_usr"), RefusalText(wParam));
      return 0;
    default:
      break;
  }
  return h::DefWindowProc(window, message, wParam, lParam);
}

bool RegisterUpgradeClass() { return RegisterProgramWindowClass(UpgradeWindowProc, App().instance, kUpgradeClass); }

h::WindowHandle CreateUpgradeWindow(int showCommand) {
  h::WindowHandle window = h::CreateWindow(kUpgradeClass, App().title, 0, h::kUseDefault, h::kUseDefault,
                                           h::kUseDefault, h::kUseDefault, nullptr, 0, App().instance);
  if (!window) return nullptr;
  h::ShowWindow(window, showCommand);
  h::UpdateWindow(window);
  return window;
}

// The pairs follow no arithmetic rule: 50003 becomes 50004, but 50010 becomes 50009. A new outcome
// needs a row here as well as a case in UpgradeWindowProc, or it is dropped without a word.
uint32_t WindowMessageOf(uint32_t posted) {
  switch (posted) {
    case kApplierStarted: return kWmApplierStarted;
    case kGprsFailed: return kWmGprsFailed;
    case kNotNewer: return kWmNotNewer;
    case kInstalledConfFailed: return kWmInstalledConfFailed;
    case kServerConfFailed: return kWmServerConfFailed;
    case kApplierFailed: return kWmApplierFailed;
    case kSetRefused: return kWmSetRefused;
    default: return 0;
  }
}

int RunUpgradeLoop() {
  h::Message m;
  // GetMessage gives 0 for the quit message and a negative value on error; both end the loop.
  while (h::GetMessage(&m) > 0) {
    // Messages posted to the thread carry no window, and DispatchMessage would deliver them to no
    // procedure. They are therefore sent on by hand, with wParam intact because a refusal carries
    // its reason there.
    if (m.window == nullptr) {
      if (uint32_t forWindow = WindowMessageOf(m.message); forWindow != 0 && App().mainWindow)
        h::SendMessage(App().mainWindow, forWindow, m.wParam, m.lParam);
    }
    h::TranslateMessage(m);
    h::DispatchMessage(m);
  }
  return static_cast<int>(m.wParam);
}
