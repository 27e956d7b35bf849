// The task manager's texts: its section of the language file and every text it looks up
// there, each with its built-in text.
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kTaskViewSection = u"tskvw";

inline constexpr BuiltInText kTaskViewTexts[] = {
    // Main window, soft keys, details dialogs.
    {u"IDS_APPNAME", u"Task Manager"},
    {u"IDS_PMFAIL", u"Failed to initialize. Click OK to exit."},
    {u"IDS_CTHSF", u"CreateToolHelp32Snapshot function failed"},
    {u"IDS_PROCESS", u"Process name"},
    {u"IDS_PID", u"Process ID"},
    {u"IDS_TID", u"Thread ID"},
    {u"IDS_BASEPRI", u"Priority"},
    {u"IDS_KEYPROCESS",
     u"This is a system task. Ending a system task may cause loss of data and system "
     u"instability. Continue?"},
    {u"IDS_TPROCESSFAIL", u"Failed to end process!"},
    {u"IDS_PDI", u"Process information"},
    {u"IDS_TDI", u"Thread information"},
    {u"IDS_SHIDF", u"SHInitDialog function failed!"},
    {u"IDS_WNDFAIL", u"Failed to init window"},  // the main window's soft keys could not be made
    {u"IDS_PVTITLE", u"进程查看器"},             // its caption, also the program's string 40006
    {u"4008", u"操作", kLabelKind},
    {u"4007", u"菜单", kLabelKind},
    {u"109", u"4008,4007$", kButtonListKind},
    {u"40018", u"结束", kLabelKind},
    {u"40009", u"详细", kLabelKind},
    {u"4002", u"进程", kLabelKind},
    {u"4003", u"线程", kLabelKind},
    {u"4005", u"刷新", kLabelKind},
    {u"4006", u"退出", kLabelKind},
    {u"4001", u"返回", kLabelKind},
    {u"101", u"4001$", kButtonListKind},
    {u"1001", u"进程名:", kLabelKind},
    {u"1002", u"进程ID:", kLabelKind},
    {u"1003", u"优先级:", kLabelKind},
    {u"1004", u"线程数:", kLabelKind},
    {u"1005", u"类型:", kLabelKind},
    {u"1006", u"路径:", kLabelKind},
    {u"1013", u"线程ID:", kLabelKind},
    {u"1014", u"父进程ID:", kLabelKind},
    {u"1015", u"线程优先级:", kLabelKind},
};

// A text of the program, named by its key.
using TaskViewText = TextOf<kTaskViewTexts>;

// The built-in text of a control, menu item or soft key of the program's resources.
consteval const char16_t* TaskViewLabel(int id) { return FindBuiltInLabel(kTaskViewTexts, id); }
