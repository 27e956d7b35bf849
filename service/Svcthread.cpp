// The service thread and its message loop.
#include "Svcthread.h"

#include <algorithm>

#include "PlatformType.h"
#include "ServiceModule.h"
#include "Svcer.h"
#include "handset/Dialog.h"
#include "handset/Messages.h"
#include "handset/Time.h"

namespace {

namespace h = handset;

constexpr uint32_t kShellPollMs = 5000;
constexpr uint32_t kStopCheckMs = 100;

bool StopRequested() {
  h::Message m;
  return h::PeekMessage(&m, h::kThreadMessagesOnly, kStopServiceMessage, kStopServiceMessage, h::kPmNoRemove);
}

void ReleaseThreadHandle() {
  ServiceModule& m = Module();
  h::CriticalSectionLock hold(m.entryLock);
  m.serviceThread.reset();
}

// The service thread's end: the service is taken down, the thread's handle released and,
// for a stop that was asked for, the stop traced before the clean-up.
uint32_t EndService(Svcer& svcer, bool stopped) {
  svcer.DeInit();
  ReleaseThreadHandle();
  if (stopped) Trace("Svcer.DeInit() be Called, SvcThread Quit\xA3\xA1\r\n");
  svcer.CleanUp();
  return 0;
}

}  // namespace

bool TaskBarShows() {
  const bool smartphone = Module().platformType == kPlatformSmartphone;
  return h::FindWindow(smartphone ? u"MSStart" : u"HHTaskBar", u"") != nullptr;
}

bool WaitForTaskBar(TaskBarLookup found) {
  for (;;) {
    const bool shows = found();
    // The sleep follows every look-up, the successful one too. It is cut into short
    // steps, measured against the clock so that they add up to no more than the whole,
    // so that a stop asked for before the shell came up is not lost.
    const uint32_t start = h::GetTickCount();
    for (uint32_t slept = 0; slept < kShellPollMs; slept = h::GetTickCount() - start) {
      if (StopRequested()) return false;
      h::Sleep(std::min(kStopCheckMs, kShellPollMs - slept));
    }
    if (shows) return true;
  }
}

uint32_t Svcthread(void*) {
  ServiceModule& m = Module();
  Svcer svcer;
  Trace("enter Svcthread!\r\n");
  m.runningThreadId = h::CurrentThreadId();
  // Stopped before the shell came up: nothing was started.
  if (!WaitForTaskBar(TaskBarShows)) return EndService(svcer, true);
  Trace("Findwindows MS_SIPBUTTON be Founded\r\n");
  svcer.Start();
  h::Message msg;
  for (;;) {
    int got = h::GetMessage(&msg);
    // The quit that follows a stop request, after a menu or message box took the stop
    // message, stops the service like the stop message.
    const bool stop = (msg.window == nullptr && msg.message == kStopServiceMessage) || (got == 0 && m.stopRequested);
    if (stop) return EndService(svcer, true);
    if (got <= 0) break;
    if (msg.window == nullptr && msg.message == kCardScanDoneMessage) {
      if (m.dialog != nullptr) h::SendMessage(m.dialog, kShowSummaryMessage);
    }
    if (m.dialog != nullptr && h::IsDialogMessage(m.dialog, msg)) continue;
    h::TranslateMessage(msg);
    h::DispatchMessage(msg);
  }
  return EndService(svcer, false);
}
