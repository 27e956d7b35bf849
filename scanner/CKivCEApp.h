// The scanner's program-wide state, owned by the user-interface thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "CAppConfig.h"
#include "CScannerLog.h"
#include "ScannerTexts.h"
#include "handset/Controls.h"
#include "handset/Menu.h"
#include "handset/Process.h"
#include "handset/Window.h"

class CFolderTree;
class CManualScan;
class CQuarantine;
class CScanSink;

// Window messages between the parts of the scanner.
constexpr uint32_t kMsgScanFinished = 50003;        // thread message from the scan thread
constexpr uint32_t kMsgShowSummary = 50004;         // window message to the main window
constexpr uint32_t kMsgDatabaseFailed = 50005;      // thread message: the signature files did not load
constexpr uint32_t kMsgShowDatabaseFailure = 50006;  // window message to the main window

// Control identifiers.
namespace ctl {
constexpr int kMainList = 40065;
constexpr int kScanScreenList = 40066;
constexpr int kScanned = 1009;
constexpr int kFound = 1010;
constexpr int kDetections = 1011;
constexpr int kCurrentObject = 1012;
constexpr int kScannedLabel = 1013;
constexpr int kFoundLabel = 1015;
constexpr int kLogList = 1006;
constexpr int kLogDate = 1030;
constexpr int kLogEvent = 1031;
constexpr int kActionList = 40110;
constexpr int kFileTypeList = 40112;
constexpr int kLogSizeList = 40114;
constexpr int kTree = 40017;
constexpr int kAboutVersion = 1027;
constexpr int kAboutUpdateTime = 1030;
constexpr int kQuarantineList = 1040;
}  // namespace ctl

// Resource identifiers.
namespace res {
constexpr int kClassNameString = 1014;
constexpr int kAccelerators = 1014;
constexpr int kMainBar = 1004;
constexpr int kPocketMenu = 1002;
constexpr int kScanScreenDialog = 167;
constexpr int kScanScreenBar = 1021;
constexpr int kScanDialog = 173;
constexpr int kScanBar = 1028;
constexpr int kSettingsDialog = 114;
constexpr int kSettingsBar = 115;
constexpr int kLogDialog = 201;
constexpr int kLogBar = 202;
constexpr int kLogDetailDialog = 203;
constexpr int kOkBar = 187;
constexpr int kChooserBar = 110;
constexpr int kAboutDialog = 1009;
constexpr int kStateImages = 149;
constexpr int kTreeImages = 150;
constexpr int kPocketBackground = 160;
constexpr int kScanScreenBackgroundSmall = 162;
constexpr int kScanScreenBackground = 163;
constexpr int kMainBackground = 164;
constexpr int kMainBackgroundSmall = 188;
constexpr int kQuarantineIcon = 190;
constexpr int kQuarantineDialog = 205;
constexpr int kQuarantineBar = 206;
}  // namespace res

class CKivCEApp {
 public:
  static CKivCEApp& Get();

  // Start-up steps 1 to 9 and 12 without windows: folder, log, language, texts, platform,
  // screen, thread, settings. Tests call it with the program folder they installed into.
  void Initialise(handset::ModuleHandle instance, const std::u16string& programFolder);
  // Ends a running scan and forgets every window (the program's end, and between tests).
  void Reset();

  std::u16string Text(ScannerText text) const { return texts.Get(text); }
  // A message box with the window title as its caption.
  int Message(handset::WindowHandle owner, std::u16string_view text, uint32_t type) const;

  handset::ModuleHandle instance = nullptr;
  std::u16string programFolder;
  CScannerTexts texts;
  CScannerLog log;
  std::u16string className;
  std::u16string title;
  int platformType = 4;
  int screenClass = 1;
  handset::ThreadId uiThread = 0;
  handset::WindowHandle mainWindow = nullptr;
  handset::WindowHandle mainBar = nullptr;
  handset::WindowHandle mainList = nullptr;
  handset::MenuHandle pocketMenu = nullptr;
  handset::ImageListHandle images = nullptr;
  handset::WindowHandle chooserWindow = nullptr;
  handset::WindowHandle chooserTree = nullptr;
  bool chooserVisible = false;
  std::unique_ptr<CFolderTree> chooserModel;
  handset::WindowHandle scanScreen = nullptr;
  handset::WindowHandle scanWindow = nullptr;
  std::unique_ptr<CScanSink> scanSink;
  std::unique_ptr<CManualScan> scan;
  CAppConfig config;
  int selectedLogEntry = -1;
  // The product folder's quarantine, made by Initialise; its window while it is open.
  std::unique_ptr<CQuarantine> quarantine;
  handset::WindowHandle quarantineWindow = nullptr;

 private:
  CKivCEApp();
  ~CKivCEApp();
};
