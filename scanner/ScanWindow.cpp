// The scan window: counters, the object being scanned, the detections newest first, the
// summary, and the Done key that stops a scan after a question or closes the window.
#include "ScanWindow.h"

#include "CFolderTree.h"
#include "CKivCEApp.h"
#include "CManualScan.h"
#include "CScanSink.h"
#include "HandsetKind.h"
#include "ScanTexts.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"

namespace {

// Whether the summary (or the failure text) of the current scan has been shown, so that a
// finish notification swallowed by a modal loop is made up for at the next activation.
bool g_summaryShown = false;

// Waits for the scan thread in 20 ms slices, then frees the scan and its sink. Returns only once
// the thread has ended, so neither object is destroyed while the thread can still use it; with no
// scan it just clears both pointers.
void ReleaseScan(CKivCEApp& app) {
  if (app.scan) {
    // The sink still sends to this window while the thread runs; keep serving it.
    while (app.scan->WaitForThread(20) != handset::kWaitObject0) {
      // Peeking makes the system deliver messages sent by other threads, while kPmNoRemove leaves
      // posted messages queued for the normal message loop. A plain wait would deadlock with a
      // scan thread blocked in a send to this window.
      handset::Message m;
      handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmNoRemove);
    }
  }
  // The scan was built with a raw pointer to the sink, so it has to go first.
  app.scan.reset();
  app.scanSink.reset();
}

// Stretches the label and the detections list to the client width. Control rectangles come in
// screen coordinates, so the dialog's own top is subtracted to get positions inside it.
void LayOut(handset::WindowHandle dialog, int platformType) {
  handset::Rect client;
  handset::GetClientRect(dialog, &client);
  handset::WindowHandle label = handset::GetDlgItem(dialog, ctl::kCurrentObject);
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kDetections);
  handset::Rect r;
  handset::Rect window;
  handset::GetWindowRect(dialog, &window);
  if (label && handset::GetWindowRect(label, &r)) {
    handset::MoveWindow(label, 0, r.top - window.top, client.Width(), r.Height());
  }
  if (list && handset::GetWindowRect(list, &r)) {
    int top = r.top - window.top;
    int bottomGap = platformType == kPlatformPocketPc ? 27 : 21;
    // The list takes what is left under its top edge: a client height of 268 with the list at 40
    // on a Pocket PC gives 268 - 27 - 40 = 201. A negative result becomes 0 below.
    int height = client.Height() - bottomGap - top;
    handset::MoveWindow(list, 1, top, client.Width() - 2, height > 0 ? height : 0);
  }
}

void AddColumns(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  handset::WindowHandle list = handset::GetDlgItem(dialog, ctl::kDetections);
  handset::SendMessage(list, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  handset::Rect client;
  handset::GetClientRect(dialog, &client);
  const int w = client.Width();
  handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_LIST_VNAME"), w / 3 + 20);
  handset::ListViewInsertColumn(list, 1, app.Text(u"IDS_LIST_FNAME"), 2 * w / 3);
  handset::ListViewInsertColumn(list, 2, app.Text(u"IDS_LIST_STATE"), 2 * w / 3);
}

bool Initialise(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  if (!MakeFullScreen(dialog, app.platformType != kPlatformSmartphone)) return false;
  app.scanWindow = dialog;
  if (CreateScannerBar(dialog, res::kScanBar) == nullptr) return false;
  handset::SetWindowText(dialog, app.Text(u"40114"));
  RelabelScannerDialog(dialog);
  LayOut(dialog, app.platformType);
  AddColumns(dialog);
  app.log.WriteLimited(app.Text(kLogScanStart));
  if (!app.scan) {
    g_summaryShown = false;
    app.scanSink = std::make_unique<CScanSink>(app, dialog);
    // Once the folder chooser exists, scans walk what is checked in it.
    IChosenItems* chosen = app.chooserWindow ? app.chooserModel.get() : nullptr;
    app.scan = std::make_unique<CManualScan>(app.scanSink.get(), chosen, app.programFolder, app.uiThread);
    // What the scan cleans or deletes goes into the quarantine.
    app.scan->Context().quarantine = app.quarantine.get();
    if (!app.scan->Start()) {
      app.scan.reset();
      app.scanSink.reset();
    }
  }
  return true;
}

void Done(handset::WindowHandle dialog) {
  CKivCEApp& app = CKivCEApp::Get();
  // A scan whose signature files did not load has ended; there is nothing to stop.
  if (app.scan && !app.scan->IsStopped() && !app.scan->DatabaseFailed()) {
    app.scan->Pause();
    int answer = app.Message(dialog, app.Text(u"IDS_STOPSCAN"),
                             handset::kMbYesNo | handset::kMbIconInformation);
    if (!app.scan) return;
    if (answer == handset::kIdYes) {
      app.scan->Stop();
      app.log.WriteLimited(app.Text(kLogScanStopped));
    } else {
      app.scan->Resume();
    }
    return;
  }
  ReleaseScan(app);
  app.scanWindow = nullptr;
  handset::DestroyWindow(dialog);
}

intptr_t ScanWindowProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CKivCEApp& app = CKivCEApp::Get();
  switch (message) {
    case handset::kWmInitDialog:
      if (!Initialise(dialog)) {
        if (app.scanWindow == dialog) app.scanWindow = nullptr;
        handset::DestroyWindow(dialog);
      }
      return 0;
    case handset::kWmCommand: {
      int id = static_cast<int>(handset::LowWord(wParam));
      if (id == cmd::kScanDone || id == handset::kIdOk) {
        Done(dialog);
        return 1;
      }
      return 0;
    }
    case handset::kWmActivate:
      if (handset::LowWord(wParam) != handset::kWaInactive) {
        handset::SetFocus(handset::GetDlgItem(dialog, ctl::kDetections));
        if (app.scan && !g_summaryShown && app.scan->ThreadEnded()) {
          // Tested before the stopped state, so a failed load shows its own text and not a
          // summary.
          if (app.scan->DatabaseFailed()) {
            ShowScanDatabaseFailure();
          } else if (app.scan->IsStopped()) {
            ShowScanSummary();
          }
        }
      }
      return 0;
    case handset::kWmDestroy:
      if (app.scanWindow == dialog) app.scanWindow = nullptr;
      return 0;
  }
  return 0;
}

}  // namespace

// An existing window is only brought to the front, and its scan goes on untouched. For a new one
// the init message runs inside CreateDialog, so the scan has been started before the window is
// shown.
void ShowScanWindow(handset::WindowHandle owner) {
  CKivCEApp& app = CKivCEApp::Get();
  if (app.scanWindow && handset::IsWindow(app.scanWindow)) {
    handset::ShowWindow(app.scanWindow, handset::kSwShow);
    handset::SetForegroundWindow(app.scanWindow);
    return;
  }
  handset::WindowHandle dialog = handset::CreateDialog(app.instance, res::kScanDialog, owner, ScanWindowProc);
  if (dialog) handset::ShowWindow(dialog, handset::kSwShow);
}

void ShowScanSummary() {
  CKivCEApp& app = CKivCEApp::Get();
  if (!app.scan || !app.scanWindow || g_summaryShown) return;
  g_summaryShown = true;
  const ScanStats& stats = app.scan->Stats();
  std::u16string text = SummaryText(app.texts, stats.scanned.load(), stats.found.load());
  // A scan without its damaged hash signatures says so with its summary, in the window and the log.
  if (app.scan->HashDatabaseDamaged()) {
    text += u' ';
    text += HashDatabaseDamagedText(app.texts);
  }
  handset::SetDlgItemText(app.scanWindow, ctl::kCurrentObject, text);
  app.log.WriteLimited(text);
}

// Shares its flag with the summary, so one scan shows one of the two texts, once. Unlike the
// summary, this text is not logged.
void ShowScanDatabaseFailure() {
  CKivCEApp& app = CKivCEApp::Get();
  if (!app.scan || !app.scanWindow || g_summaryShown) return;
  g_summaryShown = true;
  handset::SetDlgItemText(app.scanWindow, ctl::kCurrentObject, DatabaseFailureText(app.texts));
}
