// The upgrade window in this process: its layout by handset kind, the outcomes it shows,
// and when leaving asks first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxAnswerer.h"
#include "CUpdateSet.h"
#include "PlatformType.h"
#include "TempDevice.h"
#include "TestMessages.h"
#include "UpgradeApp.h"
#include "UpgradeWindow.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

namespace h = handset;

// The texts of the message boxes an answerer saw.
std::vector<std::u16string> Texts(h::testing::BoxAnswerer& boxes) {
  std::vector<std::u16string> texts;
  for (const h::testing::ShownWindow& box : boxes.Seen()) texts.push_back(box.text);
  return texts;
}

// Each test works on the one CUpgradeApp that Get returns, so its fields carry over from window to
// window and from test to test. Open starts a window and lets its worker finish; the tests then
// send outcome messages by hand and read the controls through the app's handles.
class UpgradeWindowTest : public h::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // for here before going on.
    if (HasFatalFailure()) return;
    CUpgradeApp& app = CUpgradeApp::Get();
    // A folder without kvcon.inf: the worker each window starts ends at its first step.
    app.programFolder = u"\\Program Files\\Upgrade\\";
    app.title = u"Tarvel update program";
    app.mainThread = h::CurrentThreadId();
    // The static makes registration run once per process; later tests assert on the stored result.
    static bool registered = RegisterUpgradeClass();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    CUpgradeApp& app = CUpgradeApp::Get();
    // The worker is waited for before its window goes away. The pointer is empty if no window was
    // ever opened.
    if (app.worker) app.worker->Wait(10000);
    // Many tests have already closed the window themselves, hence the IsWindow check.
    if (app.mainWindow && h::IsWindow(app.mainWindow)) h::DestroyWindow(app.mainWindow);
    h::testing::DrainMessages();
    DeviceTest::TearDown();
  }
  h::WindowHandle Open(int platformType) {
    // The platform type must be set before the window is created, because the layout depends on
    // it.
    CUpgradeApp::Get().platformType = platformType;
    h::WindowHandle w = CreateUpgradeWindow(h::kSwShow);
    EXPECT_NE(w, nullptr);
    // Wait first, then drain: messages the worker posted up to its end are handled here and cannot
    // mix with those a test sends later.
    CUpgradeApp::Get().worker->Wait(10000);
    h::testing::DrainMessages();
    return w;
  }
  static int Top(h::WindowHandle control) {
    h::Rect r{};
    h::GetWindowRect(control, &r);
    return r.top;
  }
};

TEST_F(UpgradeWindowTest, BuildsItsControlsAndAPocketPcsEnd26PixelsHigher) {
  CUpgradeApp& app = CUpgradeApp::Get();
  h::WindowHandle phone = Open(kPlatformSmartphone);
  EXPECT_EQ(h::GetWindowText(app.status), u"Update log");
  EXPECT_EQ(h::SendMessage(app.progress, h::kPbmGetPos), 3);
  EXPECT_EQ(h::SendMessage(app.log, h::kLbGetCount), 1);
  EXPECT_EQ(h::GetDlgCtrlID(app.progress), kProgressId);
  EXPECT_EQ(h::GetDlgCtrlID(app.status), kStatusId);
  EXPECT_EQ(h::GetDlgCtrlID(app.log), kLogId);
  // The tops are kept as numbers because the app's handles refer to the second window's controls
  // after the next Open.
  int progressTop = Top(app.progress), statusTop = Top(app.status);
  EXPECT_EQ(progressTop - statusTop, 32);
  h::DestroyWindow(phone);

  Open(kPlatformPocketPc);
  // Tops grow downwards, so a positive difference means higher. Both controls move by the same 26,
  // which keeps the 32 between them.
  EXPECT_EQ(progressTop - Top(app.progress), 26);
  EXPECT_EQ(statusTop - Top(app.status), 26);
}

TEST_F(UpgradeWindowTest, OutcomesShowTheirTextsAndLeavingAsksUnlessFinished) {
  CUpgradeApp& app = CUpgradeApp::Get();
  struct Case {
    uint32_t message;
    uintptr_t wParam;
    std::u16string tried;  // the address the run tried, none when empty
    std::u16string status, box;
    bool asks;  // a failure: leaving asks, and the bar is empty again
  };
  {
    // The inner block releases the lock before any window opens. The name set here is quoted only
    // by the kSetBadName row.
    h::CriticalSectionLock hold(app.refusedLock);
    app.refusedFile = u"..\\KivCE.exe";
  }
  const std::u16string conf = u"http://127.0.0.1:1/set/kvcon.inf";
  // The first row has a tried address but expects none in its box; among the failures, the address
  // appears only where one is set.
  const Case cases[] = {
      {kWmNotNewer, 0, conf, u"Latest version already installed", u"Latest version already installed", false},
      {kWmGprsFailed, 0, u"", u"Failed to obtain update files",
       u"Failed to initialize GPRS network. Try again in a few moments.", true},
      {kWmServerConfFailed, 0, conf, u"Failed to obtain update files",
       u"Failed to obtain update files. Ensure that your mobile is connected to a GPRS network. Address tried: " + conf,
       true},
      {kWmInstalledConfFailed, 0, u"", u"Failed to load update configuration file",
       u"Failed to load update configuration file. The configuration file may be damaged.", true},
      {kWmApplierFailed, 0, u"", u"Failed to launch update program",
       u"Failed to launch update program. Please try again.", true},
      {kWmSetRefused, kSetBadName, u"http://127.0.0.1:1/set/", u"Update refused",
       u"The update names a file outside the program folder (..\\KivCE.exe). Nothing was changed. Address tried: "
       u"http://127.0.0.1:1/set/",
       true},
  };
  // Every row needs a new window, since the exit command at its end destroys the current one.
  for (const Case& c : cases) {
    h::WindowHandle w = Open(kPlatformSmartphone);
    h::testing::BoxAnswerer boxes({});
    // 54 is neither 0 nor 100, so either expected position proves that the outcome moved the bar.
    h::SendMessage(app.progress, h::kPbmSetPos, 54, 0);
    {
      // Set after Open, when the worker has been waited for, so that its run does not replace the
      // address.
      h::CriticalSectionLock hold(app.refusedLock);
      app.triedAddress = c.tried;
    }
    h::SendMessage(w, c.message, c.wParam, 0);
    EXPECT_EQ(h::GetWindowText(app.status), c.status);
    EXPECT_EQ(h::SendMessage(app.progress, h::kPbmGetPos), c.asks ? 0 : 100);
    EXPECT_EQ(app.finished.load(), !c.asks);
    EXPECT_EQ(app.runFailed, c.asks);
    h::SendMessage(w, h::kWmCommand, kExitCommand, 0);
    EXPECT_FALSE(h::IsWindow(w));
    // Comparing the whole list checks the order and also catches an extra box: one for a finished
    // run, two for a failure.
    std::vector<std::u16string> expected{c.box};
    if (c.asks) expected.push_back(u"Exit? The update is incomplete.");
    EXPECT_EQ(Texts(boxes), expected);
    h::testing::DrainMessages();
  }

  // On a Pocket PC the question offers Yes and No: No stays, Yes leaves.
  {
    h::WindowHandle pocket = Open(kPlatformPocketPc);
    h::testing::BoxAnswerer answers({1, 2, 1});  // the failure, then No, then Yes
    h::SendMessage(pocket, kWmGprsFailed, 0, 0);
    h::SendMessage(pocket, h::kWmCommand, kExitCommand, 0);
    EXPECT_TRUE(h::IsWindow(pocket)) << "No left the update";
    h::SendMessage(pocket, h::kWmCommand, kExitCommand, 0);
    EXPECT_FALSE(h::IsWindow(pocket)) << "Yes did not leave";
    const auto seen = answers.Seen();
    // Fatal on purpose, as the next line indexes the list. The three boxes are the failure and one
    // question per exit command, since No leaves the window open to ask again.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, u"Exit? The update is incomplete.");
    h::testing::DrainMessages();
  }

  // An applier that started: leaving asks nothing; the loop's translation of the outcomes.
  h::WindowHandle w = Open(kPlatformSmartphone);
  h::testing::BoxAnswerer boxes({});
  h::SendMessage(w, kWmApplierStarted, 0, 0);
  h::SendMessage(w, h::kWmCommand, kExitCommand, 0);
  EXPECT_FALSE(h::IsWindow(w));
  EXPECT_TRUE(boxes.Seen().empty());
  // The offset varies: 50003 gives 50004, but 50010 gives 50009. The last pair shows that an
  // already translated number, 50004, yields 0.
  const std::pair<uint32_t, uint32_t> pairs[] = {{50003, 50004}, {50010, 50009}, {50014, 50013}, {50019, 50020},
                                                 {50021, 50022}, {50023, 50024}, {50025, 50026}, {50004, 0}};
  for (auto [posted, sent] : pairs) EXPECT_EQ(WindowMessageOf(posted), sent) << posted;
}

}  // namespace
