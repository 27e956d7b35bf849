// The task manager's resources: the details dialogs, the soft-key bars and their menu,
// strings and the background pictures.
#include "TaskViewIds.h"
#include "TaskViewTextTable.h"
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
namespace h = handset;

// 103: a process.
constexpr DialogItemTemplate kProcessItems[] = {
    {h::kStaticClass, TaskViewLabel(1001), 1001, kLabelStyle, 4, 4, 80, 18},
    {h::kStaticClass, u"", ctl::kProcessName, kLabelStyle, 86, 4, 150, 18},
    {h::kStaticClass, TaskViewLabel(1002), 1002, kLabelStyle, 4, 24, 80, 18},
    {h::kStaticClass, u"", ctl::kProcessId, kLabelStyle, 86, 24, 150, 18},
    {h::kStaticClass, TaskViewLabel(1003), 1003, kLabelStyle, 4, 44, 80, 18},
    {h::kStaticClass, u"", ctl::kPriorityClass, kLabelStyle, 86, 44, 150, 18},
    {h::kStaticClass, TaskViewLabel(1004), 1004, kLabelStyle, 4, 64, 80, 18},
    {h::kStaticClass, u"", ctl::kThreadCount, kLabelStyle, 86, 64, 150, 18},
    {h::kStaticClass, TaskViewLabel(1005), 1005, kLabelStyle, 4, 84, 80, 18},
    {h::kStaticClass, u"", ctl::kProcessType, kLabelStyle, 86, 84, 150, 18},
    {h::kStaticClass, TaskViewLabel(1006), 1006, kLabelStyle, 4, 104, 80, 18},
    {h::kStaticClass, u"", ctl::kProcessPath, kLabelStyle, 4, 124, 232, 54},
};
// 102: a thread.
constexpr DialogItemTemplate kThreadItems[] = {
    {h::kStaticClass, TaskViewLabel(1013), 1013, kLabelStyle, 4, 4, 110, 18},
    {h::kStaticClass, u"", ctl::kThreadId, kLabelStyle, 116, 4, 120, 18},
    {h::kStaticClass, TaskViewLabel(1014), 1014, kLabelStyle, 4, 24, 110, 18},
    {h::kStaticClass, u"", ctl::kOwnerProcessId, kLabelStyle, 116, 24, 120, 18},
    {h::kStaticClass, TaskViewLabel(1015), 1015, kLabelStyle, 4, 44, 110, 18},
    {h::kStaticClass, u"", ctl::kThreadPriority, kLabelStyle, 116, 44, 120, 18},
};
// The ids tie three places together: OpenDetailsOfFocusedList opens a dialog by its id, and
// DetailsProc uses the same id to choose FillProcess or FillThread, so each id must keep the item
// array whose controls that function writes. The value fields end at 236 in both, as 86 + 150 and
// 116 + 120, which leaves the same margin of 4 in the 240-wide dialog as on the left. DetailsProc
// replaces the captions given here.
constexpr h::DialogTemplate kDialogs[] = {
    {res::kProcessDialog, u"进程信息", kDialogStyle, 0, 0, 240, 270, kProcessItems},
    {res::kThreadDialog, u"线程信息", kDialogStyle, 0, 0, 240, 270, kThreadItems},
};

constexpr h::MenuEntry kMainMenu[] = {
    MenuPopup(TaskViewLabel(cmd::kOperationKey), cmd::kOperationKey),
    MenuItem(cmd::kEnd, TaskViewLabel(cmd::kEnd)),
    MenuItem(cmd::kDetails, TaskViewLabel(cmd::kDetails)),
    MenuEnd(),
    MenuPopup(TaskViewLabel(cmd::kMenuKey), cmd::kMenuKey),
    MenuItem(cmd::kProcesses, TaskViewLabel(cmd::kProcesses)),
    MenuItem(cmd::kThreads, TaskViewLabel(cmd::kThreads)),
    MenuItem(cmd::kRefresh, TaskViewLabel(cmd::kRefresh)),
    MenuItem(cmd::kExit, TaskViewLabel(cmd::kExit)),
    MenuEnd(),
};
constexpr h::MenuTemplate kMenus[] = {{res::kMainBar, kMainMenu}};

constexpr h::SoftKeyButtonTemplate kMainKeys[] = {{cmd::kOperationKey, TaskViewLabel(cmd::kOperationKey), 0},
                                                  {cmd::kMenuKey, TaskViewLabel(cmd::kMenuKey), 1}};
constexpr h::SoftKeyButtonTemplate kDetailsKeys[] = {{cmd::kBack, TaskViewLabel(cmd::kBack)}};
constexpr h::SoftKeyBarTemplate kBars[] = {
    {res::kMainBar, res::kMainBar, kMainKeys},
    {res::kDetailsBar, 0, kDetailsKeys},
};

constexpr h::StringResource kStrings[] = {
    {res::kBackLabel, u"返回"},
    {res::kInitFailureCaption, TaskViewText(u"IDS_PVTITLE").Default()},
    // The main window's class name: a second start finds the running copy by it.
    {res::kClassName, u"Task Manager"},
    {res::kMenuLabel, u"菜单"},
    {res::kOperationLabel, u"操作"},
};

constexpr h::PictureResource kPictures[] = {
    {res::kBackground, u"tskvw112.png", 32, 32},
    {res::kBackgroundSmall, u"tskvw113.png", 32, 32},
    {res::kIcon, u"tskvw104.svg", 32, 32},
};
HANDSET_PROGRAM_ICON(kPictures, res::kIcon);

// The tables are constexpr, so they are complete before the registration below runs during program
// load.
constexpr h::ResourceTable kResources = {kDialogs, kMenus, kBars, kStrings, kPictures};

}  // namespace

// Registered while the program is loaded; the program's own tables (module none).
static const h::ResourceRegistration g_resources(nullptr, &kResources);
