// Resources and helpers shared by the window tests: a settings dialog, a soft-key bar
// with a popup menu, and a loop that handles whatever is queued.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Menu.h"
#include "handset/Resources.h"
#include "handset/Window.h"

namespace handset::testing {

constexpr int kSettingsDialog = 100;
constexpr int kLabel = 1001, kNumber = 1002, kChoice = 1003, kSpinner = 1004, kRows = 1005, kApply = 1006;
constexpr int kBar = 200, kBarMenu = 300;
constexpr int kMenuKey = 40001, kDoneKey = 40002;
constexpr int kScan = 40010, kSettings = 40011, kExit = 40012, kSub = 40013;

inline const DialogItemTemplate kSettingsItems[] = {
    {kStaticClass, u"Name:", kLabel, kWsVisible, 0, 0, 100, 16},
    {kEditClass, u"", kNumber, kWsVisible | kWsTabStop | kEsNumber, 0, 16, 100, 20},
    {kListBoxClass, u"", kChoice, kWsVisible | kWsTabStop, 0, 40, 90, 20},
    {kUpDownClass, u"", kSpinner, kWsVisible | kUdsAutoBuddy | kUdsExpandable, 90, 40, 10, 20},
    {kListViewClass, u"", kRows, kWsVisible | kWsTabStop | kLvsReport | kLvsSingleSel, 0, 64, 200, 100},
    {kButtonClass, u"Apply", kApply, kWsVisible | kWsTabStop | kBsPushButton, 0, 170, 80, 20},
};
inline const DialogTemplate kDialogs[] = {
    {kSettingsDialog, u"设置", kWsVisible, 0, 0, 0, 0, kSettingsItems},
};
inline const MenuEntry kBarMenuEntries[] = {
    MenuPopup(u"Menu"),
    MenuItem(kScan, u"扫描"),
    MenuItem(kSettings, u"Settings"),
    MenuPopup(u"More"),
    MenuItem(kSub, u"Inner"),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(kExit, u"Exit"),
    MenuEnd(),
};
inline const MenuTemplate kMenus[] = {{kBarMenu, kBarMenuEntries}};
inline const SoftKeyButtonTemplate kBarButtons[] = {{kMenuKey, u"Menu", 0}, {kDoneKey, u"Done"}};
inline const SoftKeyBarTemplate kBars[] = {{kBar, kBarMenu, kBarButtons}};
inline const StringResource kStrings[] = {{1014, u"TestWindowClass"}};
inline const ResourceTable kTestResources{kDialogs, kMenus, kBars, kStrings, {}};

// Registers the resources once for the whole test binary.
inline void UseTestResources() {
  static ResourceRegistration registration(nullptr, &kTestResources);
}

// Handles every message that is queued now (and what handling it queues).
inline void DrainQueue() {
  Message m;
  while (PeekMessage(&m, nullptr, 0, 0, kPmRemove)) {
    if (m.message == kWmQuit) break;
    TranslateMessage(m);
    DispatchMessage(m);
  }
}

// A window procedure that records what it receives.
struct Recorded {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
  // A notification's record lives only while it is sent: its code is kept here.
  int32_t notifyCode = 0;
};
inline std::vector<Recorded>& Log() {
  static std::vector<Recorded> log;
  return log;
}
inline intptr_t RecordingProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  Log().push_back({w, m, wp, lp, m == kWmNotify && lp != 0 ? reinterpret_cast<const NotifyHeader*>(lp)->code : 0});
  return DefWindowProc(w, m, wp, lp);
}
inline std::vector<uintptr_t> Commands(WindowHandle w) {
  std::vector<uintptr_t> out;
  for (const auto& r : Log())
    if (r.window == w && r.message == kWmCommand) out.push_back(LowWord(r.wParam));
  return out;
}

inline void RegisterRecordingClass() {
  static bool done = [] {
    WindowClass c;
    c.procedure = RecordingProc;
    c.className = u"Recording";
    return RegisterClass(c);
  }();
  (void)done;
}

// Every test starts with an empty screen.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestResources();
    RegisterRecordingClass();
    Log().clear();
  }
  void TearDown() override {
    for (WindowHandle w : TopLevelWindows()) DestroyWindow(w);
    DrainQueue();
  }
};

}  // namespace handset::testing
