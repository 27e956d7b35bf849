// The upgrade program's resources: its soft-key bars, the menu, the update server's dialog,
// the exit key's built-in label and the program's icon.
#include "TemplateStyles.h"
#include "UpgradeApp.h"
#include "handset/Dialog.h"
#include "handset/ProgramIcon.h"
#include "handset/Resources.h"

namespace {

using handset::DialogItemTemplate;
using handset::MenuEnd;
using handset::MenuItem;
using handset::MenuPopup;
namespace h = handset;

constexpr DialogItemTemplate kServerItems[] = {
    {h::kStaticClass, UpgradeLabel(kServerLabel), kServerLabel, kLabelStyle, 4, 4, 232, 18},
    {h::kEditClass, u"", kServerField, kFieldStyle, 4, 24, 232, 22},
    {h::kStaticClass, u"", kServerNote, kLabelStyle, 4, 54, 232, 72},
};
constexpr h::DialogTemplate kDialogs[] = {
    {kServerDialog, UpgradeText(u"msg_srvt").Default(), kDialogStyle, 0, 0, 240, 270, kServerItems},
};

constexpr h::MenuEntry kMenu[] = {
    MenuPopup(UpgradeLabel(kMenuKey), kMenuKey),
    MenuItem(kServerCommand, UpgradeLabel(kServerCommand)),
    MenuEnd(),
};
constexpr h::MenuTemplate kMenus[] = {{kUpgradeBar, kMenu}};

constexpr h::SoftKeyButtonTemplate kKeys[] = {{kExitCommand, UpgradeLabel(kExitCommand)},
                                              {kMenuKey, UpgradeLabel(kMenuKey), 0}};
constexpr h::SoftKeyButtonTemplate kServerKeys[] = {{kServerOk, UpgradeLabel(kServerOk)},
                                                    {kServerCancel, UpgradeLabel(kServerCancel)}};
constexpr h::SoftKeyBarTemplate kBars[] = {{kUpgradeBar, kUpgradeBar, kKeys}, {kServerBar, 0, kServerKeys}};
constexpr h::StringResource kStrings[] = {{kExitKeyString, UpgradeLabel(kExitCommand)}};
constexpr h::PictureResource kPictures[] = {{kUpgradeIcon, u"upgrade105.svg", 32, 32}};
HANDSET_PROGRAM_ICON(kPictures, kUpgradeIcon);
constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures};

}  // namespace

static const h::ResourceRegistration g_resources(nullptr, &kResources);
