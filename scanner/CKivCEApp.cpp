// The scanner's program-wide state and its start-up steps without windows.
#include "CKivCEApp.h"

#include "CFolderTree.h"
#include "CManualScan.h"
#include "CQuarantine.h"
#include "CScanSink.h"
#include "HandsetKind.h"
#include "handset/DeviceInfo.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"

namespace {
// Builds the one application object on first use, fills it at start-up and empties it again at the
// end. Initialise needs no window: it stores the module and folder first, because the log, texts,
// class name and quarantine are all made from them. Reset goes the other way and ends the scan
// thread before it frees the scan, then the sink that the scan points to, and then the windows and
// pictures.
constexpr size_t kMaxTitle = 100;
}

CKivCEApp::CKivCEApp() = default;
CKivCEApp::~CKivCEApp() = default;

CKivCEApp& CKivCEApp::Get() {
  static CKivCEApp* app = new CKivCEApp();  // lives to the process's end, like its windows
  return *app;
}

void CKivCEApp::Initialise(handset::ModuleHandle module, const std::u16string& folder) {
  instance = module;
  programFolder = folder;
  log.Bind(programFolder);
  texts.Load(programFolder);
  className = handset::LoadString(instance, res::kClassNameString).substr(0, kMaxTitle);
  title = Text(u"IDS_APP_TITLE").substr(0, kMaxTitle);
  platformType = DetectPlatformType();
  screenClass = ScreenClassOf(handset::GetScreenSize());
  uiThread = handset::CurrentThreadId();
  quarantine = std::make_unique<CQuarantine>(programFolder);
}

void CKivCEApp::Reset() {
  if (scan) {
    scan->Stop();
    // The sink sends to the scan window from the scan thread; keep serving it.
    while (scan->WaitForThread(20) != handset::kWaitObject0) {
      handset::Message m;
      // Peeking without removal still delivers messages sent from other threads, so a scan thread
      // waiting inside a send can go on and end. Posted messages stay in the queue.
      handset::PeekMessage(&m, nullptr, 0, 0, handset::kPmNoRemove);
    }
  }
  scan.reset();
  scanSink.reset();
  for (handset::WindowHandle* w : {&scanWindow, &scanScreen, &chooserWindow, &quarantineWindow, &mainWindow}) {
    if (*w && handset::IsWindow(*w)) handset::DestroyWindow(*w);
    *w = nullptr;
  }
  chooserTree = nullptr;
  chooserVisible = false;
  chooserModel.reset();
  mainBar = nullptr;
  mainList = nullptr;
  if (pocketMenu) handset::DestroyMenu(pocketMenu);
  pocketMenu = nullptr;
  if (images) handset::ImageListDestroy(images);
  images = nullptr;
  selectedLogEntry = -1;
}

int CKivCEApp::Message(handset::WindowHandle owner, std::u16string_view text, uint32_t type) const {
  return handset::MessageBox(owner, text, title, type);
}
