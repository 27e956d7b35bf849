// The service's resources: dialog 102, tray menu 106, soft-key bar 112, string 111 and the
// tray icons 103 and 110.
#include "KivSvcIds.h"
#include "ServiceModule.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"

namespace {

namespace h = handset;

constexpr uint32_t kChild = h::kWsChild | h::kWsVisible;
constexpr uint32_t kLabel = kChild | h::kSsLeft;

// Left and top coordinates pair each label with its count: both sit at top 4 or both at top 24.
// The list starts at 64 and is 110 high, so it ends at 174 of the dialog's 180. OnInitDialog later
// stretches the status line and the list to the real client area.
constexpr h::DialogItemTemplate kDialogItems[] = {
    {h::kStaticClass, KivSvcLabel(kFilesLabel), kFilesLabel, kLabel, 4, 4, 70, 18},
    {h::kStaticClass, u"0", kFilesCount, kLabel, 76, 4, 90, 18},
    {h::kStaticClass, KivSvcLabel(kVirusesLabel), kVirusesLabel, kLabel, 4, 24, 70, 18},
    {h::kStaticClass, u"0", kVirusesCount, kLabel, 76, 24, 90, 18},
    {h::kStaticClass, u"", kStatusLine, kLabel, 4, 44, 168, 18},
    {h::kListViewClass, u"", kResultList, kChild | h::kWsTabStop | h::kWsBorder | h::kLvsReport | h::kLvsSingleSel, 1,
     64, 174, 110},
};
constexpr h::DialogTemplate kDialogs[] = {
    {kSvcDialogId, u"", h::kWsPopup | h::kWsCaption, 0, 0, 176, 180, kDialogItems},
};

// The five entries above the separator are the commands of kTrayPrograms in SvcDialog.cpp; the two
// below it reach SwitchOption. An entry added here does nothing until OnCommand handles its
// command too.
constexpr h::MenuEntry kTrayMenu[] = {
    h::MenuPopup(u""),
    h::MenuItem(kStartScannerCommand, KivSvcLabel(kStartScannerCommand)),
    h::MenuItem(kStartUpgradeCommand, KivSvcLabel(kStartUpgradeCommand)),
    h::MenuItem(kStartCallCommand, KivSvcLabel(kStartCallCommand)),
    h::MenuItem(kStartSmsCommand, KivSvcLabel(kStartSmsCommand)),
    h::MenuItem(kStartTaskViewCommand, KivSvcLabel(kStartTaskViewCommand)),
    h::MenuSeparator(),
    h::MenuItem(kRealTimeScanCommand, KivSvcLabel(kRealTimeScanCommand)),
    h::MenuItem(kCardScanCommand, KivSvcLabel(kCardScanCommand)),
    h::MenuEnd(),
};
constexpr h::MenuTemplate kMenus[] = {{kTrayMenuId, kTrayMenu}};

// The command is also how SetSoftKeyLabel finds this key when it changes the label while the
// program runs.
constexpr h::SoftKeyButtonTemplate kBarKeys[] = {{kSoftKeyCommand, u"完成"}};
constexpr h::SoftKeyBarTemplate kBars[] = {{kSvcBarId, 0, kBarKeys}};

constexpr h::StringResource kStrings[] = {{kDoneLabelString, u"完成"}};

constexpr h::PictureResource kPictures[] = {
    {kBothOnIconId, u"pictures\\svc103.svg", 16, 16},
    {kOptionOffIconId, u"pictures\\svc110.svg", 16, 16},
};

constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures, {}};

// Only the address of this byte matters: it is unique in the process and serves as the module
// handle, so the value is never read.
char moduleTag;
// Keeps a pointer to kResources, which therefore has to have static storage.
const h::ResourceRegistration registration(reinterpret_cast<h::ModuleHandle>(&moduleTag), &kResources);

}  // namespace

handset::ModuleHandle KivSvcInstance() { return reinterpret_cast<handset::ModuleHandle>(&moduleTag); }
