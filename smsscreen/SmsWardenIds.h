// Commands, controls and resource identifiers of the SMS filter manager.
#pragma once

namespace cmd {
constexpr int kNew = 40006;  // the left soft key "New" and the menu's "Add"
constexpr int kMenuKey = 40005;
constexpr int kImport = 40024;
constexpr int kDelete = 40007;
constexpr int kEdit = 40008;
constexpr int kSettings = 40017;
constexpr int kExit = 40018;
constexpr int kOk = 40011;
constexpr int kCancel = 40014;
// The picker's first step.
constexpr int kTypesTools = 40027;
constexpr int kSelectAllTypes = 40028;
constexpr int kInvertTypes = 40029;
constexpr int kCancelPicker = 40033;
constexpr int kNext = 40030;
// The picker's second step.
constexpr int kNumbersTools = 40035;
constexpr int kSelectAllNumbers = 40036;
constexpr int kInvertNumbers = 40037;
constexpr int kBackToTypes = 40042;
constexpr int kCancelNumbers = 2;
constexpr int kDone = 1;
// The history: the main menu's item, and the dialog's keys and menu.
constexpr int kHistory = 40043;
constexpr int kHistoryDone = 40044;
constexpr int kHistoryMenuKey = 40045;
constexpr int kUnblock = 40046;
constexpr int kClearHistory = 40047;
}  // namespace cmd

namespace ctl {
constexpr int kList = 103;
constexpr int kName = 1000;
constexpr int kNumber = 1001;
constexpr int kNameLabel = 1002;
constexpr int kNumberLabel = 1003;
constexpr int kSettingsLabel = 1004;
constexpr int kChoice = 1002;
constexpr int kChoiceSpinner = 1003;
constexpr int kTypesList = 1006;
constexpr int kNumbersList = 1007;
constexpr int kHistoryList = 1008;
}  // namespace ctl

namespace res {
constexpr int kMainBar = 101;
constexpr int kMainMenu = 101;
constexpr int kBackgroundSmall = 104;  // for a 176 x 220 screen
constexpr int kEntryDialog = 106;
constexpr int kEditBar = 108;
constexpr int kSettingsDialog = 109;
constexpr int kIcon = 112;
constexpr int kBackground = 114;
constexpr int kTypesDialog = 116;
constexpr int kTypesBar = 117;
constexpr int kNumbersBar = 119;
constexpr int kNumbersDialog = 121;
constexpr int kHistoryDialog = 123;
constexpr int kHistoryBar = 124;
}  // namespace res
