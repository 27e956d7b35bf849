// Commands, controls and resource identifiers of the call-blocking manager.
#pragma once

namespace cmd {
constexpr int kNew = 40004;
constexpr int kMenuKey = 40002;
constexpr int kAdd = 40005;
constexpr int kImport = 40009;
constexpr int kDelete = 40006;
constexpr int kEdit = 40007;
constexpr int kSettings = 40008;
constexpr int kExit = 40016;  // the main menu's; not the entry editor's Cancel
constexpr int kOk = 40010;
constexpr int kCancel = 40011;
// The picker's first step.
constexpr int kTypesTools = 40012;
constexpr int kSelectAllTypes = 40014;
constexpr int kInvertTypes = 40015;
constexpr int kCancelPicker = 40022;
constexpr int kNext = 40013;
// The picker's second step.
constexpr int kNumbersTools = 40019;
constexpr int kSelectAllNumbers = 40017;
constexpr int kInvertNumbers = 40018;
constexpr int kBackToTypes = 40021;
constexpr int kCancelNumbers = 2;
constexpr int kDone = 1;
// The history: the main menu's item, and the dialog's keys and menu.
constexpr int kHistory = 40023;
constexpr int kHistoryDone = 40024;
constexpr int kHistoryMenuKey = 40025;
constexpr int kUnblock = 40026;
constexpr int kClearHistory = 40027;
}  // namespace cmd

namespace ctl {
constexpr int kList = 108;
constexpr int kName = 1000;
constexpr int kNumber = 1001;
constexpr int kNameLabel = 1002;
constexpr int kNumberLabel = 1003;
constexpr int kSettingsLabel = 1004;
constexpr int kChoice = 1005;
constexpr int kChoiceSpinner = 1006;
constexpr int kPickList = 1007;
constexpr int kBlockHidden = 1008;
constexpr int kHistoryList = 1009;
}  // namespace ctl

namespace res {
constexpr int kClassName = 101;
constexpr int kMainBar = 103;
constexpr int kIcon = 105;
constexpr int kEntryDialog = 106;
constexpr int kMainMenu = 107;
constexpr int kBackground = 109;
constexpr int kBackgroundMedium = 110;  // for a 240 x 320 screen
constexpr int kEditBar = 112;
constexpr int kSettingsDialog = 113;
constexpr int kTypesDialog = 116;
constexpr int kNumbersDialog = 117;
constexpr int kTypesBar = 118;
constexpr int kNumbersBar = 119;
constexpr int kHistoryDialog = 120;
constexpr int kHistoryBar = 121;
}  // namespace res
