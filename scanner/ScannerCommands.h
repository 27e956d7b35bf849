// The command identifiers of the scanner's menus, soft keys and buttons, and what each does.
#pragma once
#include <optional>

namespace cmd {
constexpr int kPopupOperation = 122;
constexpr int kPopupTools = 123;
constexpr int kPopupHelp = 124;
constexpr int kAbout = 1001;
constexpr int kUpgradeButton = 40015;
constexpr int kExit = 40019;
constexpr int kCommunityPage = 40021;
constexpr int kHomePage = 40022;
constexpr int kHelp = 40023;
constexpr int kSelect = 40035;
constexpr int kDone = 40036;
constexpr int kOk = 40037;
constexpr int kSettingsOk = 40038;
constexpr int kScanScreen = 40050;
constexpr int kFolderChooser = 40097;
constexpr int kSettings = 40098;
constexpr int kSettingsCancel = 40103;
constexpr int kSms = 40111;
constexpr int kTaskView = 40112;
constexpr int kUpgrade = 40113;
constexpr int kScanDone = 40115;
constexpr int kScan = 40116;
constexpr int kCallWarden = 40133;
constexpr int kLogViewer = 40138;
constexpr int kLogClear = 40139;
constexpr int kLogDone = 40141;
constexpr int kSystemSettings = 40144;
// The quarantine: the main list's row 7 and menu item, and its window's commands.
constexpr int kQuarantine = 40150;
constexpr int kQuarantineRestore = 40151;
constexpr int kQuarantineMenu = 40152;
constexpr int kQuarantineDelete = 40153;
constexpr int kQuarantineDeleteAll = 40154;
constexpr int kQuarantineBack = 40155;
}  // namespace cmd

// What a command of the main window does.
enum class MainAction {
  kPopupMenu,      // Pocket PC: the popup of menu 1002 above its button
  kAbout,
  kUpgrade,        // confirmation, then "upgrade.exe"
  kExit,
  kCommunityPage,
  kHomePage,
  kHelp,
  kScanScreen,
  kFolderChooser,  // show or hide
  kSettings,
  kStartSms,
  kStartTaskView,
  kScanWindow,     // show, creating it (and a scan) when none exists
  kStartCallWarden,
  kLogViewer,
  kQuarantine,     // the quarantine's window
};

struct MainCommand {
  int id;
  MainAction action;
  int popupIndex;  // kPopupMenu only: 0, 1 or 2
};

// The main window's command table entry of `id`, or none for an unknown command.
std::optional<MainCommand> FindMainCommand(int id);
