// The call-blocking manager's texts: its section of the language file and every text it
// looks up there, each with its built-in text (the contact picker's own are its table's).
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kCallWardenSection = u"callwarden";

// One key names one text. Where the program gives one identifier a second built-in text,
// the comment names it; the language file's one value replaces both.
inline constexpr BuiltInText kCallWardenTexts[] = {
    // Entry dialog, main window, settings and contact picker.
    {u"40010", u"确定", kLabelKind},
    {u"40011", u"取消", kLabelKind},
    {u"112", u"40010,40011$", kButtonListKind},
    {u"1002", u"姓名：", kLabelKind},
    {u"1003", u"号码：", kLabelKind},
    {u"IDS_ADTITLE", u"添加"},
    {u"IDS_MDTITLE", u"Edit"},
    {u"IDS_MARK_INVALID",
     u"号段黑名单，必须以字符'*'结尾，字符'*'前的号码长度至少2位且不超过6位。"},
    {u"IDS_NUMBEREXITING", u"列表中已经存在此号码！"},
    {u"IDS_NOTISNULL", u"姓名、号码不能为空！"},
    {u"IDS_SAVEFAIL", u"黑名单保存失败！"},  // said when a change of the list cannot be saved
    {u"IDS_APP_TITLE", u"来电防火墙"},
    {u"40004", u"新建", kLabelKind},
    {u"40005", u"添加", kLabelKind},
    {u"40009", u"导入", kLabelKind},
    {u"40006", u"删除", kLabelKind},
    {u"40007", u"编辑", kLabelKind},
    {u"40008", u"设置", kLabelKind},
    {u"40016", u"退出", kLabelKind},
    {u"40002", u"菜单", kLabelKind},  // the main bar's key that opens menu 107
    {u"103", u"40004,40002$", kButtonListKind},
    {u"IDS_LH_NAME", u"姓名"},
    {u"IDS_LH_NUMBER", u"号码"},
    {u"1004", u"黑名单来电时：", kLabelKind},
    {u"IDS_STTITLE", u"设置"},
    {u"IDS_DROPLINE", u"拒绝接听"},
    {u"IDS_IGNORE", u"照常应答"},
    {u"40014", u"全选", kLabelKind},
    {u"40015", u"反选", kLabelKind},
    {u"40022", u"取消", kLabelKind},
    {u"40013", u"下一步", kLabelKind},
    {u"40012", u"工具", kLabelKind},  // the picker's first tools key
    {u"118", u"40012,40013$", kButtonListKind},
    {u"IDS_DLGSELTITLE", u"选择电话类型"},
    {u"40017", u"全选", kLabelKind},
    {u"40018", u"反选", kLabelKind},
    {u"40021", u"上一步", kLabelKind},
    {u"2", u"取消", kLabelKind},
    {u"1", u"完成", kLabelKind},
    {u"40019", u"工具", kLabelKind},  // the picker's second tools key
    {u"119", u"40019,1$", kButtonListKind},
    {u"1008", u"拦截无号码来电", kLabelKind},  // the settings' check box "BlockHidden"
    // The history of blocked calls.
    {u"40023", u"拦截记录", kLabelKind},
    {u"IDS_HISTTITLE", u"拦截记录"},
    {u"IDS_LH_TIME", u"时间"},
    {u"40024", u"完成", kLabelKind},
    {u"40025", u"菜单", kLabelKind},
    {u"121", u"40024,40025$", kButtonListKind},
    {u"40026", u"解除拦截", kLabelKind},
    {u"40027", u"清除", kLabelKind},
    {u"IDS_UNBLOCK_PROMPT", u"从黑名单中删除“%s”（%s）吗？"},  // the entry's name and number
    {u"IDS_UNBLOCK_HIDDEN", u"不再拦截无号码来电吗？"},
    {u"IDS_NOTBLOCKED", u"此来电已不再被拦截。"},
    // The event log's entry of a blocked call, which the service writes: the number and
    // the matching list entry's name.
    {u"IDS_LOG_CALLBLOCKED", u"拦截来电：%s,%s"},
    {u"IDS_LOG_NONUMBER", u"(无号码)"},
};

// A text of the program, named by its key.
using CallWardenText = TextOf<kCallWardenTexts>;

// The built-in text of a control, menu item or soft key of the program's resources.
consteval const char16_t* CallWardenLabel(int id) { return FindBuiltInLabel(kCallWardenTexts, id); }
