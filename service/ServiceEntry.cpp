// The service's start-up and stop, behind the library's exports, and the library's one
// state with the two result sinks it hands the scans.
#include <algorithm>
#include <memory>

#include "CQuarantine.h"
#include "CTrayIcon.h"
#include "CardScanJob.h"
#include "KivSvc.h"
#include "PlatformType.h"
#include "ScanSinks.h"
#include "ServiceModule.h"
#include "Svcthread.h"
#include "handset/Messages.h"

namespace {

namespace h = handset;

void LoadLanguage(ServiceModule& m) {
  std::u16string folder;
  ProductFolder(folder);
  const std::u16string path = folder + u"MUILNG.DAT";
  if (m.language) {
    // A second start in the same load reloads the texts and keeps the title.
    m.language->Empty();
    m.language->Load(path.c_str(), kServiceSection);
    return;
  }
  m.language = std::make_unique<LanguageTable>();
  if (!m.language->Load(path.c_str(), kServiceSection)) {
    m.language.reset();
    return;
  }
  std::u16string title = ServiceText(u"IDS_FSCHANGETITLE");
  const size_t n = std::min<size_t>(title.size(), std::size(m.title) - 1);
  std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n), m.title);
  m.title[n] = 0;
  Trace("LoadLngFile be success\r\n");
}

}  // namespace

ServiceModule::ServiceModule(CCallback& cardScanSink, CCallback& fileMonitorSink)
    : cardSink(cardScanSink), monitorSink(fileMonitorSink) {}

ServiceModule::~ServiceModule() = default;

ServiceModule& Module() {
  static CCardScanCallback cardSink;
  static CFileMonCallback monitorSink;
  static ServiceModule module(cardSink, monitorSink);
  return module;
}

void ServiceAttach(void* instance) {
  ServiceModule& m = Module();
  m.instance = static_cast<h::ModuleHandle>(instance);
  std::u16string folder;
  ProductFolder(folder);
  m.trace.Open(folder + u"KivSvc.log");
}

uint32_t ServiceInit() {
  ServiceModule& m = Module();
  h::CriticalSectionLock hold(m.entryLock);
  Trace("KivSVC.Init() be Called\r\n");
  LoadLanguage(m);
  m.platformType = DetectPlatformType();
  Trace("create Svcthread\r\n");
  m.stopRequested = false;
  m.serviceThread = h::Thread::Create(Svcthread, nullptr);
  m.serviceThreadId = m.serviceThread ? m.serviceThread->Id() : 0;
  return 1;
}

uint32_t ServiceDeinit() {
  ServiceModule& m = Module();
  h::CriticalSectionLock hold(m.entryLock);
  Trace("KivSVC.Deinit() be Called\r\n");
  m.stopRequested = true;
  h::PostThreadMessage(m.serviceThreadId, kStopServiceMessage, 0, 0);
  // A menu or message box open on the service thread runs a loop of its own that would take
  // the stop message and drop it; a quit message ends such a loop, and the service thread
  // then stops as for the stop message.
  h::PostThreadMessage(m.serviceThreadId, h::kWmQuit, 0, 0);
  return 0;
}
