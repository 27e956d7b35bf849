// The SMS filter manager's resources: dialogs, soft-key bars and their menus, pictures.
#include "SmsWardenIds.h"
#include "ContactPickerTextTable.h"
#include "SmsWardenTextTable.h"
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
    {h::kStaticClass, SmsWardenLabel(ctl::kNameLabel), ctl::kNameLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kEditClass, u"", ctl::kName, kFieldStyle, 4, 24, 232, 22},
    {h::kStaticClass, SmsWardenLabel(ctl::kNumberLabel), ctl::kNumberLabel, kLabelStyle, 4, 54, 232, 18},
    {h::kEditClass, u"", ctl::kNumber, kFieldStyle, 4, 74, 232, 22},
};
// 109: the settings.
constexpr DialogItemTemplate kSettingsItems[] = {
    {h::kStaticClass, SmsWardenLabel(ctl::kSettingsLabel), ctl::kSettingsLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kListBoxClass, u"", ctl::kChoice, kFieldStyle, 4, 24, 212, 22},
    {h::kUpDownClass, u"", ctl::kChoiceSpinner, kSpinnerStyle, 216, 24, 20, 22},
};
// 123: the history.
constexpr DialogItemTemplate kHistoryItems[] = {
    {h::kListViewClass, u"", ctl::kHistoryList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0,
     240, 270},
};
// 116 and 121: the pickers make their lists themselves.
constexpr h::DialogTemplate kDialogs[] = {
    {res::kEntryDialog, SmsWardenText(u"IDS_ADTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kEntryItems},
    {res::kSettingsDialog, SmsWardenText(u"IDS_STTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kSettingsItems},
    {res::kTypesDialog, SmsWardenText(u"IDS_DLGSELTITLE").Default(), kDialogStyle, 0, 0, 240, 270, {}},
    {res::kNumbersDialog, ContactPickerText(u"IDS_DLGCTTITLE").Default(), kDialogStyle, 0, 0, 240, 270, {}},
    {res::kHistoryDialog, SmsWardenText(u"IDS_HISTTITLE").Default(), kDialogStyle, 0, 0, 240, 270, kHistoryItems},
};

constexpr h::MenuEntry kMainMenu[] = {
    MenuPopup(SmsWardenLabel(cmd::kMenuKey), cmd::kMenuKey),
    MenuItem(cmd::kNew, u"添加"),
    MenuItem(cmd::kImport, SmsWardenLabel(cmd::kImport)),
    MenuItem(cmd::kDelete, SmsWardenLabel(cmd::kDelete)),
    MenuItem(cmd::kEdit, SmsWardenLabel(cmd::kEdit)),
    MenuItem(cmd::kHistory, SmsWardenLabel(cmd::kHistory)),
    MenuItem(cmd::kSettings, SmsWardenLabel(cmd::kSettings)),
    MenuItem(cmd::kExit, SmsWardenLabel(cmd::kExit)),
    MenuEnd(),
};
constexpr h::MenuEntry kTypesMenu[] = {
    MenuPopup(SmsWardenLabel(cmd::kTypesTools), cmd::kTypesTools),
    MenuItem(cmd::kSelectAllTypes, SmsWardenLabel(cmd::kSelectAllTypes)),
    MenuItem(cmd::kInvertTypes, SmsWardenLabel(cmd::kInvertTypes)),
    MenuSeparator(),
    MenuItem(cmd::kCancelPicker, SmsWardenLabel(cmd::kCancelPicker)),
    MenuEnd(),
};
constexpr h::MenuEntry kNumbersMenu[] = {
    MenuPopup(SmsWardenLabel(cmd::kNumbersTools), cmd::kNumbersTools),
    MenuItem(cmd::kSelectAllNumbers, SmsWardenLabel(cmd::kSelectAllNumbers)),
    MenuItem(cmd::kInvertNumbers, SmsWardenLabel(cmd::kInvertNumbers)),
    MenuSeparator(),
    MenuItem(cmd::kBackToTypes, SmsWardenLabel(cmd::kBackToTypes)),
    MenuItem(cmd::kCancelNumbers, SmsWardenLabel(cmd::kCancelNumbers)),
    MenuEnd(),
};
constexpr h::MenuEntry kHistoryMenu[] = {
    MenuPopup(SmsWardenLabel(cmd::kHistoryMenuKey), cmd::kHistoryMenuKey),
    MenuItem(cmd::kUnblock, SmsWardenLabel(cmd::kUnblock)),
    MenuItem(cmd::kClearHistory, SmsWardenLabel(cmd::kClearHistory)),
    MenuEnd(),
};
constexpr h::MenuTemplate kMenus[] = {
    {res::kMainMenu, kMainMenu},
    {res::kHistoryBar, kHistoryMenu},
    {res::kTypesBar, kTypesMenu},
    {res::kNumbersBar, kNumbersMenu},
};

constexpr h::SoftKeyButtonTemplate kMainKeys[] = {{cmd::kNew, SmsWardenLabel(cmd::kNew)},
                                                  {cmd::kMenuKey, SmsWardenLabel(cmd::kMenuKey), 0}};
constexpr h::SoftKeyButtonTemplate kEditKeys[] = {{cmd::kOk, SmsWardenLabel(cmd::kOk)},
                                                  {cmd::kCancel, SmsWardenLabel(cmd::kCancel)}};
constexpr h::SoftKeyButtonTemplate kTypesKeys[] = {{cmd::kTypesTools, SmsWardenLabel(cmd::kTypesTools), 0},
                                                   {cmd::kNext, SmsWardenLabel(cmd::kNext)}};
constexpr h::SoftKeyButtonTemplate kNumbersKeys[] = {{cmd::kNumbersTools, SmsWardenLabel(cmd::kNumbersTools), 0},
                                                     {cmd::kDone, SmsWardenLabel(cmd::kDone)}};
constexpr h::SoftKeyButtonTemplate kHistoryKeys[] = {{cmd::kHistoryDone, SmsWardenLabel(cmd::kHistoryDone)},
                                                     {cmd::kHistoryMenuKey, SmsWardenLabel(cmd::kHistoryMenuKey), 0}};
constexpr h::SoftKeyBarTemplate kBars[] = {
    {res::kMainBar, res::kMainMenu, kMainKeys},
    {res::kEditBar, 0, kEditKeys},
    {res::kTypesBar, res::kTypesBar, kTypesKeys},
    {res::kNumbersBar, res::kNumbersBar, kNumbersKeys},
    {res::kHistoryBar, res::kHistoryBar, kHistoryKeys},
};

constexpr h::PictureResource kPictures[] = {
    {res::kBackgroundSmall, u"smswarden104.png", 32, 32},
    {res::kIcon, u"smswarden112.png", 16, 16},
    {res::kBackground, u"smswarden114.png", 32, 32},
};
HANDSET_PROGRAM_ICON(kPictures, res::kIcon);

constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, {}, kPictures};

}  // namespace

// Registered while the program is loaded; the program's own tables (module none).
static const h::ResourceRegistration g_resources(nullptr, &kResources);
