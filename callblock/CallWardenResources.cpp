// The call-blocking manager's resources: dialogs, soft-key bars and their menus, strings
// and pictures.
#include "CallWardenIds.h"
#include "CallWardenTextTable.h"
#include "ContactPickerTextTable.h"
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

// 106: one entry.
constexpr DialogItemTemplate kEntryItems[] = {
    {h::kStaticClass, CallWardenLabel(ctl::kNameLabel), ctl::kNameLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kEditClass, u"", ctl::kName, kFieldStyle, 4, 24, 232, 22},
    {h::kStaticClass, CallWardenLabel(ctl::kNumberLabel), ctl::kNumberLabel, kLabelStyle, 4, 54, 232, 18},
    {h::kEditClass, u"", ctl::kNumber, kFieldStyle, 4, 74, 232, 22},
};
// 113: the settings.
constexpr DialogItemTemplate kSettingsItems[] = {
    {h::kStaticClass, CallWardenLabel(ctl::kSettingsLabel), ctl::kSettingsLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kListBoxClass, u"", ctl::kChoice, kFieldStyle, 4, 24, 212, 22},
    {h::kUpDownClass, u"", ctl::kChoiceSpinner, kSpinnerStyle, 216, 24, 20, 22},
    {h::kButtonClass, CallWardenLabel(ctl::kBlockHidden), ctl::kBlockHidden,
     kChildStyle | h::kWsTabStop | h::kBsAutoCheckBox, 4, 54, 232, 22},
};
// 116 and 117: the picker's lists.
constexpr DialogItemTemplate kPickItems[] = {
    {h::kListViewClass, u"", ctl::kPickList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0, 240,
     270},
};
// 120: the history.
constexpr DialogItemTemplate kHistoryItems[] = {
    {h::kListViewClass, u"", ctl::kHistoryList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0,
     240, 270},
};
constexpr h::DialogTemplate kDialogs[] = {
    {res::kEntryDialog, CallWardenText(u"IDS_ADTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kEntryItems},
    {res::kSettingsDialog, CallWardenText(u"IDS_STTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kSettingsItems},
    {res::kTypesDialog, CallWardenText(u"IDS_DLGSELTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kPickItems},
    {res::kNumbersDialog, ContactPickerText(u"IDS_DLGCTTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kPickItems},
    {res::kHistoryDialog, CallWardenText(u"IDS_HISTTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kHistoryItems},
};

constexpr h::MenuEntry kMainMenu[] = {
    MenuPopup(CallWardenLabel(cmd::kMenuKey), cmd::kMenuKey),
    MenuItem(cmd::kAdd, CallWardenLabel(cmd::kAdd)),
    MenuItem(cmd::kImport, CallWardenLabel(cmd::kImport)),
    MenuItem(cmd::kDelete, CallWardenLabel(cmd::kDelete)),
    MenuItem(cmd::kEdit, CallWardenLabel(cmd::kEdit)),
    MenuItem(cmd::kHistory, CallWardenLabel(cmd::kHistory)),
    MenuItem(cmd::kSettings, CallWardenLabel(cmd::kSettings)),
    MenuItem(cmd::kExit, CallWardenLabel(cmd::kExit)),
    MenuEnd(),
};
constexpr h::MenuEntry kTypesMenu[] = {
    MenuPopup(CallWardenLabel(cmd::kTypesTools), cmd::kTypesTools),
    MenuItem(cmd::kSelectAllTypes, CallWardenLabel(cmd::kSelectAllTypes)),
    MenuItem(cmd::kInvertTypes, CallWardenLabel(cmd::kInvertTypes)),
    MenuSeparator(),
    MenuItem(cmd::kCancelPicker, CallWardenLabel(cmd::kCancelPicker)),
    MenuEnd(),
};
constexpr h::MenuEntry kNumbersMenu[] = {
    MenuPopup(CallWardenLabel(cmd::kNumbersTools), cmd::kNumbersTools),
    MenuItem(cmd::kSelectAllNumbers, CallWardenLabel(cmd::kSelectAllNumbers)),
    MenuItem(cmd::kInvertNumbers, CallWardenLabel(cmd::kInvertNumbers)),
    MenuSeparator(),
    MenuItem(cmd::kBackToTypes, CallWardenLabel(cmd::kBackToTypes)),
    MenuItem(cmd::kCancelNumbers, CallWardenLabel(cmd::kCancelNumbers)),
    MenuEnd(),
};
constexpr h::MenuEntry kHistoryMenu[] = {
    MenuPopup(CallWardenLabel(cmd::kHistoryMenuKey), cmd::kHistoryMenuKey),
    MenuItem(cmd::kUnblock, CallWardenLabel(cmd::kUnblock)),
    MenuItem(cmd::kClearHistory, CallWardenLabel(cmd::kClearHistory)),
    MenuEnd(),
};
constexpr h::MenuTemplate kMenus[] = {
    {res::kMainMenu, kMainMenu},
    {res::kHistoryBar, kHistoryMenu},
    {res::kTypesBar, kTypesMenu},
    {res::kNumbersBar, kNumbersMenu},
};

constexpr h::SoftKeyButtonTemplate kMainKeys[] = {{cmd::kNew, CallWardenLabel(cmd::kNew)},
                                                  {cmd::kMenuKey, CallWardenLabel(cmd::kMenuKey), 0}};
constexpr h::SoftKeyButtonTemplate kEditKeys[] = {{cmd::kOk, CallWardenLabel(cmd::kOk)},
                                                  {cmd::kCancel, CallWardenLabel(cmd::kCancel)}};
constexpr h::SoftKeyButtonTemplate kTypesKeys[] = {{cmd::kTypesTools, CallWardenLabel(cmd::kTypesTools), 0},
                                                   {cmd::kNext, CallWardenLabel(cmd::kNext)}};
constexpr h::SoftKeyButtonTemplate kNumbersKeys[] = {{cmd::kNumbersTools, CallWardenLabel(cmd::kNumbersTools), 0},
                                                     {cmd::kDone, CallWardenLabel(cmd::kDone)}};
constexpr h::SoftKeyButtonTemplate kHistoryKeys[] = {{cmd::kHistoryDone, CallWardenLabel(cmd::kHistoryDone)},
                                                     {cmd::kHistoryMenuKey, CallWardenLabel(cmd::kHistoryMenuKey), 0}};
constexpr h::SoftKeyBarTemplate kBars[] = {
    {res::kMainBar, res::kMainMenu, kMainKeys},
    {res::kEditBar, 0, kEditKeys},
    {res::kTypesBar, res::kTypesBar, kTypesKeys},
    {res::kNumbersBar, res::kNumbersBar, kNumbersKeys},
    {res::kHistoryBar, res::kHistoryBar, kHistoryKeys},
};

// Initialise loads this string as the class name and cuts it to 100 characters.
constexpr h::StringResource kStrings[] = {
    // The main window's class name: the single-instance lock and a second start find it.
    {res::kClassName, u"CALLWARDEN"},
};

constexpr h::PictureResource kPictures[] = {
    {res::kIcon, u"callwarden105.png", 16, 16},
    {res::kBackground, u"callwarden109.png", 32, 32},
    {res::kBackgroundMedium, u"callwarden110.png", 32, 32},
};
HANDSET_PROGRAM_ICON(kPictures, res::kIcon);

// The tables are given by position, so their order must follow the fields of ResourceTable. Being
// constexpr, they are complete before the registration below runs at load and takes this object's
// address.
constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures};

}  // namespace

// Registered while the program is loaded; the program's own tables (module none).
static const h::ResourceRegistration g_resources(nullptr, &kResources);
