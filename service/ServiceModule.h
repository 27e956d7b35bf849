// The state of the loaded service library, shared by its parts, and the helpers they all
// use: the product folder, the trace, the texts and the two tray options.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "CCallback.h"
#include "LanguageTable.h"
#include "ProductKey.h"
#include "ScanContext.h"
#include "ScanStats.h"
#include "ServiceTextTable.h"
#include "ServiceTrace.h"
#include "handset/Messages.h"
#include "handset/Program.h"
#include "handset/Thread.h"
#include "handset/Window.h"

class CardScanJob;
class CQuarantine;
class CTrayIcon;

// Thread messages of the service thread.
constexpr uint32_t kCardScanDoneMessage = 50003;
constexpr uint32_t kStopServiceMessage = handset::kWmUser + 101;
// Window message of the dialog: show the card scan's summary.
constexpr uint32_t kShowSummaryMessage = 50004;

struct ServiceModule {
  // The state is made once, where the library is put together, with the two result sinks
  // the scans report to; the parts reach it through Module(). Made and ended there, where
  // the card job and the tray icon it owns are known.
  ServiceModule(CCallback& cardScanSink, CCallback& fileMonitorSink);
  ~ServiceModule();
  ServiceModule(const ServiceModule&) = delete;
  ServiceModule& operator=(const ServiceModule&) = delete;

  handset::ModuleHandle instance = nullptr;
  handset::CriticalSection entryLock;
  CServiceTrace trace;
  char16_t title[64] = {};
  std::unique_ptr<LanguageTable> language;
  int platformType = 4;
  std::unique_ptr<handset::Thread> serviceThread;
  handset::ThreadId serviceThreadId = 0;
  std::atomic<handset::ThreadId> runningThreadId{0};  // written by the service thread itself
  std::atomic<bool> stopRequested{false};              // set by the stop request
  // Created by the dialog; null while there is no dialog.
  handset::WindowHandle dialog = nullptr;
  handset::WindowHandle menuBar = nullptr;
  handset::WindowHandle filesControl = nullptr;    // 1004
  handset::WindowHandle virusesControl = nullptr;  // 1006
  handset::WindowHandle statusControl = nullptr;   // 1007
  handset::WindowHandle listControl = nullptr;     // 1008
  handset::WindowHandle doneControl = nullptr;     // 1
  std::unique_ptr<CTrayIcon> tray;
  std::unique_ptr<CardScanJob> cardJob;
  CCallback& cardSink;     // the card scan's, which fills the dialog
  CCallback& monitorSink;  // the monitor's, which shows a detection as a bubble
  ScanContext cardContext;
  ScanStats cardStats;
  ScanContext monitorContext;
  ScanStats monitorStats;
  // Where the card scan and the monitor put what they clean or delete, each made by its
  // own thread with the product folder of its scan.
  std::unique_ptr<CQuarantine> cardQuarantine;
  std::unique_ptr<CQuarantine> monitorQuarantine;
  // The folder the monitor looks through again when changes were lost; empty: the store.
  std::u16string monitoredFolder;
  // A file time before which the monitor saw every change: its subscription's start, or
  // the start of its last look through the monitored folder.
  uint64_t monitorCaughtUp = 0;
  // Set while the monitor has no subscription to the store's changes.
  bool monitorBlind = false;
};

// The library's one state (made in ServiceEntry.cpp).
ServiceModule& Module();
// The library's module handle, under which its resources are registered.
handset::ModuleHandle KivSvcInstance();

// Writes one trace line (its own line ending included).
void Trace(const char* text);
// A text of the service's section, copied out of the table's one result buffer.
std::u16string ServiceText(KivSvcText text);
// The file's text for `text`, or `otherwise` when the file has none.
std::u16string ServiceTextOr(KivSvcText text, const std::u16string& otherwise);
// The title text as a string.
std::u16string TitleText();

// The tray options, each on when its DWORD under the product key is present and 1.
inline constexpr char16_t kRealTimeScanOption[] = u"RealTimeScanOption";
inline constexpr char16_t kCardScanOption[] = u"CardScanOption";
bool OptionOn(const char16_t* name);
// Writes the option into the existing product key; false when the key cannot be opened.
bool WriteOption(const char16_t* name, uint32_t value);
