// The call-blocking manager's resources: dialogs, soft-key bars and their menus, strings
// and pictures.
#include "CallWardenIds.h"
#include "TemplateStyles.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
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
    {h::kStaticClass, u"姓名：", ctl::kNameLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kEditClass, u"", ctl::kName, kFieldStyle, 4, 24, 232, 22},
    {h::kStaticClass, u"号码：", ctl::kNumberLabel, kLabelStyle, 4, 54, 232, 18},
    {h::kEditClass, u"", ctl::kNumber, kFieldStyle, 4, 74, 232, 22},
};
// 113: the settings.
constexpr DialogItemTemplate kSettingsItems[] = {
    {h::kStaticClass, u"黑名单来电时：", ctl::kSettingsLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kListBoxClass, u"", ctl::kChoice, kFieldStyle, 4, 24, 212, 22},
    {h::kUpDownClass, u"", ctl::kChoiceSpinner, kSpinnerStyle, 216, 24, 20, 22},
};
// 116 and 117: the picker's lists.
constexpr DialogItemTemplate kPickItems[] = {
    {h::kListViewClass, u"", ctl::kPickList, kChildStyle | h::kWsTabStop | h::kLvsReport | h::kLvsSingleSel, 0, 0, 240,
     270},
};
// The two picker steps share kPickItems, so their lists have the same control identifier,
// kPickList, and only the dialog tells them apart. A change to that item array alters both
// dialogs.
constexpr h::DialogTemplate kDialogs[] = {
    {res::kEntryDialog, u"添加", kDialogStyle, 0, 0, 240, 270, kEntryItems},
    {res::kSettingsDialog, u"设置", kDialogStyle, 0, 0, 240, 270, kSettingsItems},
    {res::kTypesDialog, u"选择电话类型", kDialogStyle, 0, 0, 240, 270, kPickItems},
    {res::kNumbersDialog, u"选择电话号码", kDialogStyle, 0, 0, 240, 270, kPickItems},
};

// The popup at the head carries the same identifier as the second key in kMainKeys, and the items
// up to MenuEnd follow it.
constexpr h::MenuEntry kMainMenu[] = {
    MenuPopup(u"菜单", cmd::kMenuKey),
    MenuItem(cmd::kAdd, u"添加"),
    MenuItem(cmd::kImport, u"导入"),
    MenuItem(cmd::kDelete, u"删除"),
    MenuItem(cmd::kEdit, u"编辑"),
    MenuItem(cmd::kSettings, u"设置"),
    MenuItem(cmd::kExit, u"退出"),
    MenuEnd(),
};
constexpr h::MenuEntry kTypesMenu[] = {
    MenuPopup(u"工具", cmd::kTypesTools),
    MenuItem(cmd::kSelectAllTypes, u"全选"),
    MenuItem(cmd::kInvertTypes, u"反选"),
    MenuSeparator(),
    MenuItem(cmd::kCancelPicker, u"取消"),
    MenuEnd(),
};
// Cancel has its own command here, kCancelNumbers, where the first step uses kCancelPicker, so a
// handler for one step does not catch the other's.
constexpr h::MenuEntry kNumbersMenu[] = {
    MenuPopup(u"工具", cmd::kNumbersTools),
    MenuItem(cmd::kSelectAllNumbers, u"全选"),
    MenuItem(cmd::kInvertNumbers, u"反选"),
    MenuSeparator(),
    MenuItem(cmd::kBackToTypes, u"上一步"),
    MenuItem(cmd::kCancelNumbers, u"取消"),
    MenuEnd(),
};
// The main menu has an identifier of its own, 107, while each picker menu reuses the number of its
// bar, 118 or 119. The second field of a kBars row must name one of these.
constexpr h::MenuTemplate kMenus[] = {
    {res::kMainMenu, kMainMenu},
    {res::kTypesBar, kTypesMenu},
    {res::kNumbersBar, kNumbersMenu},
};

constexpr h::SoftKeyButtonTemplate kMainKeys[] = {{cmd::kNew, u"新建"}, {cmd::kMenuKey, u"菜单", 0}};
// Both keys are direct commands and neither matches a popup, which is why this bar's row in kBars
// has 0 in place of a menu.
constexpr h::SoftKeyButtonTemplate kEditKeys[] = {{cmd::kOk, u"确定"}, {cmd::kCancel, u"取消"}};
constexpr h::SoftKeyButtonTemplate kTypesKeys[] = {{cmd::kTypesTools, u"工具", 0}, {cmd::kNext, u"下一步"}};
constexpr h::SoftKeyButtonTemplate kNumbersKeys[] = {{cmd::kNumbersTools, u"工具", 0}, {cmd::kDone, u"完成"}};
// Each row ties a bar to its menu and its two keys. A key and the popup it belongs to share a
// command constant, so renumbering happens in the constant, not in one table.
constexpr h::SoftKeyBarTemplate kBars[] = {
    {res::kMainBar, res::kMainMenu, kMainKeys},
    {res::kEditBar, 0, kEditKeys},
    {res::kTypesBar, res::kTypesBar, kTypesKeys},
    {res::kNumbersBar, res::kNumbersBar, kNumbersKeys},
};

// Initialise loads this string as the class name and cuts it to 100 characters.
constexpr h::StringResource kStrings[] = {
    // The main window's class name: the single-instance lock and a second start find it.
    {res::kClassName, u"CALLWARDEN"},
};

// Initialise chooses between the two backgrounds: 110 when the screen kind is 2, otherwise 109.
constexpr h::PictureResource kPictures[] = {
    {res::kIcon, u"callwarden105.png", 16, 16},
    {res::kBackground, u"callwarden109.png", 32, 32},
    {res::kBackgroundMedium, u"callwarden110.png", 32, 32},
};

// The tables are given by position, so their order must follow the fields of ResourceTable. Being
// constexpr, they are complete before the registration below runs at load and takes this object's
// address.
constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures};

}  // namespace

// Registered while the program is loaded; the program's own tables (module none).
static const h::ResourceRegistration g_resources(nullptr, &kResources);
