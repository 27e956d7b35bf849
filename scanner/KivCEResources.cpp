// The scanner's resources: dialog templates, menus, soft-key bars, strings and pictures.
#include "AboutInfo.h"
#include "CKivCEApp.h"
#include "KivCEBuild.h"
#include "ScannerCommands.h"
#include "TemplateStyles.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/ProgramIcon.h"
#include "handset/Resources.h"

namespace {

using handset::DialogItemTemplate;
using handset::MenuEnd;
using handset::MenuItem;
using handset::MenuPopup;
using handset::MenuSeparator;
namespace h = handset;

// The soft keys that open a popup have commands of their own.
constexpr int kMainMenuKey = 40001;
// Used both as the help popup's id in kMainMenu and as the command of the second key in kMainKeys,
// so the two stay matched through this one name.
constexpr int kMainHelpKey = 40002;
// Joins the popup of kScreenMenu to the first key of kScreenKeys in the same way.
constexpr int kScreenMenuKey = 40003;

// 167: the virus-scan screen.
constexpr DialogItemTemplate kScanScreenItems[] = {
    {h::kListViewClass, u"", ctl::kScanScreenList,
     kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsNoColumnHeader | h::kLvsSingleSel | h::kLvsOwnerDrawFixed,
     0, 0, 240, 270},
};
// 173: the scan window.
constexpr DialogItemTemplate kScanItems[] = {
    {h::kStaticClass, ScannerLabel(ctl::kScannedLabel), ctl::kScannedLabel, kLabelStyle, 4, 4, 100, 18},
    {h::kStaticClass, u"0", ctl::kScanned, kLabelStyle, 106, 4, 130, 18},
    {h::kStaticClass, ScannerLabel(ctl::kFoundLabel), ctl::kFoundLabel, kLabelStyle, 4, 24, 100, 18},
    {h::kStaticClass, u"0", ctl::kFound, kLabelStyle, 106, 24, 130, 18},
    {h::kStaticClass, u"", ctl::kCurrentObject, kLabelStyle, 4, 44, 232, 36},
    {h::kListViewClass, u"", ctl::kDetections, kChildStyle | h::kWsTabStop | h::kWsBorder | h::kLvsReport, 1, 84, 238,
     165},
};
// 114: the settings.
constexpr DialogItemTemplate kSettingsItems[] = {
    {h::kStaticClass, ScannerLabel(1016), 1016, kLabelStyle, 4, 4, 232, 18},
    {h::kListBoxClass, u"", ctl::kFileTypeList, kFieldStyle, 4, 24, 212, 22},
    {h::kUpDownClass, u"", 2001, kSpinnerStyle, 216, 24, 20, 22},
    {h::kStaticClass, ScannerLabel(1017), 1017, kLabelStyle, 4, 54, 232, 18},
    {h::kListBoxClass, u"", ctl::kActionList, kFieldStyle, 4, 74, 212, 22},
    {h::kUpDownClass, u"", 2002, kSpinnerStyle, 216, 74, 20, 22},
    {h::kStaticClass, ScannerLabel(1019), 1019, kLabelStyle, 4, 104, 232, 18},
    {h::kListBoxClass, u"", ctl::kLogSizeList, kFieldStyle, 4, 124, 212, 22},
    {h::kUpDownClass, u"", 2003, kSpinnerStyle, 216, 124, 20, 22},
};
// 201: the log list; 203: one entry.
constexpr DialogItemTemplate kLogItems[] = {
    {h::kListViewClass, u"", ctl::kLogList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0, 240,
     270},
};
// The two value fields start empty and are filled by their ids. Ids need to be unique only within
// one dialog: kLogDate is 1030, and so is kAboutUpdateTime in the about box. The last field starts
// at 68 and is 120 high, so it ends at 188, well inside the dialog's 270.
constexpr DialogItemTemplate kLogDetailItems[] = {
    {h::kStaticClass, ScannerLabel(1032), 1032, kLabelStyle, 4, 4, 232, 18},
    {h::kStaticClass, u"", ctl::kLogDate, kLabelStyle, 4, 24, 232, 18},
    {h::kStaticClass, ScannerLabel(1033), 1033, kLabelStyle, 4, 48, 232, 18},
    {h::kStaticClass, u"", ctl::kLogEvent, kLabelStyle, 4, 68, 232, 120},
};
// 205: the quarantine.
constexpr DialogItemTemplate kQuarantineItems[] = {
    {h::kListViewClass, u"", ctl::kQuarantineList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0,
     240, 270},
};
// 1009: the about box.
constexpr DialogItemTemplate kAboutItems[] = {
    {h::kStaticClass, u"#175", 1031, kChildStyle | h::kSsIcon, 8, 8, 32, 32},
    {h::kStaticClass, kAboutProductName, 1018, kLabelStyle, 48, 8, 188, 18},
    {h::kStaticClass, kAboutLegalNotice, 1022, kLabelStyle, 48, 28, 188, 18},
    {h::kButtonClass, ScannerLabel(1023), 1023, kChildStyle | h::kBsGroupBox, 4, 52, 232, 64},
    {h::kStaticClass, ScannerLabel(1020), 1020, kLabelStyle, 12, 70, 90, 18},
    {h::kStaticClass, kTemplateVersion, ctl::kAboutVersion, kLabelStyle, 104, 70, 128, 18},
    {h::kStaticClass, ScannerLabel(1025), 1025, kLabelStyle, 12, 92, 90, 18},
    {h::kStaticClass, kTemplateUpdateTime, ctl::kAboutUpdateTime, kLabelStyle, 104, 92, 128, 18},
    {h::kStaticClass, kAboutCompanyName, 1024, kLabelStyle, 4, 124, 232, 18},
    {h::kStaticClass, kAboutWebAddress, 1026, kLabelStyle, 4, 144, 232, 18},
};

// Joins each dialog id to its caption, style, size and controls. The captions are the built-in
// default texts, fixed at compile time, so the table does not depend on the text file that
// Initialise loads. All the dialogs are 240 by 270, and the controls above are placed for that
// size: the detection list, for example, ends at 1 + 238 = 239 across and 84 + 165 = 249 down.
constexpr h::DialogTemplate kDialogs[] = {
    {res::kScanScreenDialog, ScannerText(u"40050").Default(), kDialogStyle, 0, 0, 240, 270, kScanScreenItems},
    {res::kScanDialog, ScannerText(u"40114").Default(), kDialogStyle, 0, 0, 240, 270, kScanItems},
    {res::kSettingsDialog, ScannerText(u"40098").Default(), kDialogStyle, 0, 0, 240, 270, kSettingsItems},
    {res::kLogDialog, ScannerText(u"IDS_DLGLOG").Default(), kDialogStyle, 0, 0, 240, 270, kLogItems},
    {res::kLogDetailDialog, ScannerText(u"IDS_DLGLOG").Default(), kDialogStyle, 0, 0, 240, 270, kLogDetailItems},
    {res::kAboutDialog, ScannerText(u"1001").Default(), kDialogStyle, 0, 0, 240, 270, kAboutItems},
    {res::kQuarantineDialog, ScannerText(u"40150").Default(), kDialogStyle, 0, 0, 240, 270, kQuarantineItems},
};

// Each MenuPopup needs its own MenuEnd, or the entries after it would fall into the wrong popup.
// The order of the popups matters too: kMainKeys refers to them by position, the menu popup as 0
// and the help popup as 1.
constexpr h::MenuEntry kMainMenu[] = {
    MenuPopup(ScannerLabel(kMainMenuKey), kMainMenuKey),
    MenuItem(cmd::kScanScreen, u"查杀病毒"),
    MenuItem(cmd::kCallWarden, ScannerLabel(cmd::kCallWarden)),
    MenuItem(cmd::kSms, ScannerLabel(cmd::kSms)),
    MenuItem(cmd::kTaskView, ScannerLabel(cmd::kTaskView)),
    MenuItem(cmd::kUpgrade, ScannerLabel(cmd::kUpgrade)),
    MenuSeparator(),
    MenuItem(cmd::kSystemSettings, ScannerLabel(cmd::kSystemSettings)),
    MenuItem(cmd::kLogViewer, ScannerLabel(cmd::kLogViewer)),
    MenuSeparator(),
    MenuItem(cmd::kExit, ScannerLabel(cmd::kExit)),
    MenuEnd(),
    MenuPopup(ScannerLabel(kMainHelpKey), kMainHelpKey),
    MenuItem(cmd::kHomePage, ScannerLabel(cmd::kHomePage)),
    MenuItem(cmd::kCommunityPage, ScannerLabel(cmd::kCommunityPage)),
    MenuItem(cmd::kHelp, ScannerLabel(cmd::kHelp)),
    MenuItem(cmd::kAbout, ScannerLabel(cmd::kAbout)),
    MenuEnd(),
};
// Has three popups without ids, since no soft key opens them. The chooser, the settings and the
// quarantine can be reached directly from here, while kMainMenu has no entries for them. The
// quarantine entry takes the same text as the caption of its dialog, so both change together.
constexpr h::MenuEntry kPocketMenu[] = {
    MenuPopup(u"操作"),
    MenuItem(cmd::kScan, u"杀毒"),
    MenuItem(cmd::kExit, ScannerLabel(cmd::kExit)),
    MenuEnd(),
    MenuPopup(u"工具"),
    MenuItem(cmd::kUpgrade, ScannerLabel(cmd::kUpgrade)),
    MenuItem(cmd::kCallWarden, ScannerLabel(cmd::kCallWarden)),
    MenuItem(cmd::kSms, ScannerLabel(cmd::kSms)),
    MenuItem(cmd::kTaskView, ScannerLabel(cmd::kTaskView)),
    MenuSeparator(),
    MenuItem(cmd::kFolderChooser, ScannerLabel(cmd::kFolderChooser)),
    MenuItem(cmd::kSettings, u"详细设置"),
    MenuItem(cmd::kLogViewer, ScannerLabel(cmd::kLogViewer)),
    MenuItem(cmd::kQuarantine, ScannerText(u"40150").Default()),
    MenuEnd(),
    MenuPopup(u"帮助"),
    MenuItem(cmd::kHomePage, ScannerLabel(cmd::kHomePage)),
    MenuItem(cmd::kCommunityPage, ScannerLabel(cmd::kCommunityPage)),
    MenuItem(cmd::kHelp, ScannerLabel(cmd::kHelp)),
    MenuItem(cmd::kAbout, ScannerLabel(cmd::kAbout)),
    MenuEnd(),
};
// Holds a single popup, which is therefore position 0 for the soft key. Leaving the screen is not
// an entry here because the second key of kScreenKeys does that.
constexpr h::MenuEntry kScreenMenu[] = {
    MenuPopup(ScannerLabel(kScreenMenuKey), kScreenMenuKey),
    MenuItem(cmd::kScan, ScannerLabel(cmd::kScan)),
    MenuItem(cmd::kFolderChooser, ScannerLabel(cmd::kFolderChooser)),
    MenuItem(cmd::kSettings, ScannerLabel(cmd::kSettings)),
    MenuEnd(),
};
// Its popup id comes from the command list, not from a constant in this file, and the second key
// of kQuarantineKeys uses the same one. Restoring is offered both here and on the first key, with
// one command, so one handler can serve both.
constexpr h::MenuEntry kQuarantineMenu[] = {
    MenuPopup(ScannerLabel(cmd::kQuarantineMenu), cmd::kQuarantineMenu),
    MenuItem(cmd::kQuarantineRestore, ScannerLabel(cmd::kQuarantineRestore)),
    MenuItem(cmd::kQuarantineDelete, ScannerLabel(cmd::kQuarantineDelete)),
    MenuItem(cmd::kQuarantineDeleteAll, ScannerLabel(cmd::kQuarantineDeleteAll)),
    MenuSeparator(),
    MenuItem(cmd::kQuarantineBack, ScannerLabel(cmd::kQuarantineBack)),
    MenuEnd(),
};
// Three of these menus have the same number as the bar that uses them. That is no clash, because
// menus and bars are kept in separate tables; kBars makes the link between them.
constexpr h::MenuTemplate kMenus[] = {
    {res::kMainBar, kMainMenu},
    {res::kQuarantineBar, kQuarantineMenu},
    {res::kPocketMenu, kPocketMenu},
    {res::kScanScreenBar, kScreenMenu},
};

// The third value is the position of the popup the key opens in the bar's menu: 0 for the first
// popup of kMainMenu, 1 for the second. A popup inserted before them would shift both numbers.
constexpr h::SoftKeyButtonTemplate kMainKeys[] = {{kMainMenuKey, ScannerLabel(kMainMenuKey), 0},
                                                  {kMainHelpKey, ScannerLabel(kMainHelpKey), 1}};
// Only the first key names a popup; the second has no position and just sends its command. The
// same command carries a different source of text in kChooserKeys, so a change to the label there
// does not reach this key.
constexpr h::SoftKeyButtonTemplate kScreenKeys[] = {{kScreenMenuKey, ScannerLabel(kScreenMenuKey), 0},
                                                    {cmd::kDone, u"返回"}};
// One key without a popup, so its bar needs no menu.
constexpr h::SoftKeyButtonTemplate kScanKeys[] = {{cmd::kScanDone, ScannerLabel(cmd::kScanDone)}};
// Confirming and cancelling are separate commands, so the settings window can tell which key ended
// it.
constexpr h::SoftKeyButtonTemplate kSettingsKeys[] = {{cmd::kSettingsOk, ScannerLabel(cmd::kSettingsOk)},
                                                      {cmd::kSettingsCancel, ScannerLabel(cmd::kSettingsCancel)}};
// Clearing has its own key because the log window's bar has no menu to hold it.
constexpr h::SoftKeyButtonTemplate kLogKeys[] = {{cmd::kLogDone, ScannerLabel(cmd::kLogDone)},
                                                 {cmd::kLogClear, ScannerLabel(cmd::kLogClear)}};
// The folder chooser uses this bar on a Pocket PC, where items are marked by tapping and only a
// closing key is needed. ChooserProc treats kOk just like kDone.
constexpr h::SoftKeyButtonTemplate kOkKeys[] = {{cmd::kOk, ScannerLabel(cmd::kOk)}};
// The chooser's bar on the other platforms. The extra key sends kSelect, which toggles the
// selected item and so lets the marks be set from the keypad.
constexpr h::SoftKeyButtonTemplate kChooserKeys[] = {{cmd::kSelect, ScannerLabel(cmd::kSelect)},
                                                     {cmd::kDone, ScannerLabel(cmd::kDone)}};
// The first key acts at once; the second opens popup 0 of kQuarantineMenu.
constexpr h::SoftKeyButtonTemplate kQuarantineKeys[] = {
    {cmd::kQuarantineRestore, ScannerLabel(cmd::kQuarantineRestore)},
    {cmd::kQuarantineMenu, ScannerLabel(cmd::kQuarantineMenu), 0}};
// Gives each bar its id, its menu and its keys. A menu of 0 means none, which fits only bars whose
// keys name no popup: the main bar, for example, needs menu 1004 so that its keys can find popups
// 0 and 1.
constexpr h::SoftKeyBarTemplate kBars[] = {
    {res::kQuarantineBar, res::kQuarantineBar, kQuarantineKeys},
    {res::kMainBar, res::kMainBar, kMainKeys},
    {res::kScanScreenBar, res::kScanScreenBar, kScreenKeys},
    {res::kScanBar, 0, kScanKeys},
    {res::kSettingsBar, 0, kSettingsKeys},
    {res::kLogBar, 0, kLogKeys},
    {res::kOkBar, 0, kOkKeys},
    {res::kChooserBar, 0, kChooserKeys},
};

// Texts fetched by number from the program itself. The class name is among them because it is
// needed to register and find the window, and ProgramMain also names the instance mutex after it.
// At 15 characters it stays far below the 100 at which Initialise cuts it.
constexpr h::StringResource kStrings[] = {
    // The main window's class name: a running copy is found by it, so it never changes.
    {res::kClassNameString, u"TarvelKivCEMain"},
    {40031, u"完成"},
    {40034, u"选择"},
    {40120, u"确定"},
    {40135, u"完成"},
    {40137, u"清除"},
};

// Builds the file name from the number as written: KIVCE_PICTURE(150, 80, 15) becomes 150,
// "pictures\150.svg", 80, 15. The id must be a plain number, because # turns the argument into
// text unexpanded and a name such as res::kTreeImages would end up in the path.
#define KIVCE_PICTURE(id, w, h) {id, u"pictures\\" #id ".svg", w, h}
// The numbers repeat constants of the res namespace by hand, so a change there must be made here
// too. Picture 175 is also named by the about box's icon control and by the program icon below.
// The list backgrounds exist in two sizes, such as 162 for 176 by 220 and 163 for 240 by 320.
constexpr h::PictureResource kPictures[] = {
    // Pocket PC buttons (normal 122-126, pressed 127-131) and background.
    KIVCE_PICTURE(122, 28, 19), KIVCE_PICTURE(123, 28, 19), KIVCE_PICTURE(124, 28, 19),
    KIVCE_PICTURE(125, 16, 15), KIVCE_PICTURE(126, 16, 15), KIVCE_PICTURE(127, 28, 19),
    KIVCE_PICTURE(128, 28, 19), KIVCE_PICTURE(129, 28, 19), KIVCE_PICTURE(130, 16, 15),
    KIVCE_PICTURE(131, 16, 15), KIVCE_PICTURE(160, 240, 320),
    // Backgrounds of the Smartphone lists.
    KIVCE_PICTURE(162, 176, 220), KIVCE_PICTURE(163, 240, 320), KIVCE_PICTURE(164, 240, 320),
    KIVCE_PICTURE(188, 176, 220),
    // Icons of the list rows and of the about box.
    KIVCE_PICTURE(175, 32, 32), KIVCE_PICTURE(176, 16, 16), KIVCE_PICTURE(177, 16, 16),
    KIVCE_PICTURE(178, 16, 16), KIVCE_PICTURE(179, 16, 16), KIVCE_PICTURE(180, 16, 16),
    KIVCE_PICTURE(182, 16, 16), KIVCE_PICTURE(183, 16, 16), KIVCE_PICTURE(184, 16, 16),
    KIVCE_PICTURE(189, 16, 16), KIVCE_PICTURE(190, 16, 16),
    // The folder chooser's state pictures (13 x 13: none, checked, partial, unchecked) and
    // item pictures (16 x 15: open folder, closed folder, program, unused, file).
    KIVCE_PICTURE(149, 52, 13), KIVCE_PICTURE(150, 80, 15),
};
#undef KIVCE_PICTURE
// The product's picture of the about box is the program's own icon.
HANDSET_PROGRAM_ICON(kPictures, 175);

// The main window's accelerator table holds no keys: every key of the keypad belongs to
// the focused list or the soft keys.
constexpr h::AcceleratorTemplate kAccelerators[] = {{res::kAccelerators, {}}};

// Gathers the tables in the order in which ResourceTable declares its members. It has to follow
// all of them, and like them it exists for the whole run, so the registration below can keep its
// address.
constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures, kAccelerators};

}  // namespace

// Registered while the program is loaded; the program's own tables (module none).
static const h::ResourceRegistration g_resources(nullptr, &kResources);
