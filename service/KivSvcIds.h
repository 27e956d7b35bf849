// Commands, controls and resource identifiers of the protection service.
#pragma once

// Resources: the dialog, the tray menu, the soft-key bar, the soft key's string and the
// two tray icons.
constexpr int kSvcDialogId = 102;
constexpr int kTrayMenuId = 106;
constexpr int kSvcBarId = 112;
constexpr int kDoneLabelString = 111;
constexpr int kBothOnIconId = 103;
constexpr int kOptionOffIconId = 110;

// Controls of the dialog.
constexpr int kFilesLabel = 1003;
constexpr int kFilesCount = 1004;
constexpr int kVirusesLabel = 1005;
constexpr int kVirusesCount = 1006;
constexpr int kStatusLine = 1007;
constexpr int kResultList = 1008;

// Commands of the dialog, its soft key, the alert bubble and the tray menu.
constexpr int kSoftKeyCommand = 40009;
constexpr int kAlertOkCommand = 10;
constexpr int kAlertCloseCommand = 11;
constexpr int kStartScannerCommand = 40004;
constexpr int kStartUpgradeCommand = 40018;
constexpr int kStartSmsCommand = 40019;
constexpr int kStartTaskViewCommand = 40020;
constexpr int kStartCallCommand = 40022;
constexpr int kRealTimeScanCommand = 40005;
constexpr int kCardScanCommand = 40013;
