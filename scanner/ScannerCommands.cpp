// The main window's command table.
#include "ScannerCommands.h"

#include <iterator>

namespace {

// Maps the main window's command identifiers to actions, which FindMainCommand looks up from top
// to bottom. Several identifiers may share an action, as the two upgrade commands do, but an
// identifier should appear once, because the first match wins.
constexpr MainCommand kMainCommands[] = {
    {cmd::kPopupOperation, MainAction::kPopupMenu, 0},
    {cmd::kPopupTools, MainAction::kPopupMenu, 1},
    {cmd::kPopupHelp, MainAction::kPopupMenu, 2},
    {cmd::kAbout, MainAction::kAbout, 0},
    {cmd::kUpgradeButton, MainAction::kUpgrade, 0},
    {cmd::kUpgrade, MainAction::kUpgrade, 0},
    {cmd::kExit, MainAction::kExit, 0},
    {cmd::kCommunityPage, MainAction::kCommunityPage, 0},
    {cmd::kHomePage, MainAction::kHomePage, 0},
    {cmd::kHelp, MainAction::kHelp, 0},
    {cmd::kScanScreen, MainAction::kScanScreen, 0},
    {cmd::kFolderChooser, MainAction::kFolderChooser, 0},
    {cmd::kSettings, MainAction::kSettings, 0},
    {cmd::kSystemSettings, MainAction::kSettings, 0},
    {cmd::kSms, MainAction::kStartSms, 0},
    {cmd::kTaskView, MainAction::kStartTaskView, 0},
    {cmd::kScan, MainAction::kScanWindow, 0},
    {cmd::kCallWarden, MainAction::kStartCallWarden, 0},
    {cmd::kLogViewer, MainAction::kLogViewer, 0},
    {cmd::kQuarantine, MainAction::kQuarantine, 0},
};

}  // namespace

// Returns a copy of the entry, so the caller holds nothing of the table. An identifier not listed,
// such as kQuarantineRestore, gives nullopt.
std::optional<MainCommand> FindMainCommand(int id) {
  for (const MainCommand& command : kMainCommands) {
    if (command.id == id) return command;
  }
  return std::nullopt;
}
