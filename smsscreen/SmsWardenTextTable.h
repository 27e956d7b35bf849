// The SMS filter manager's texts: its section of the language file and every text it looks
// up there, each with its built-in text (the contact picker's own are its table's).
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kSmsWardenSection = u"smswarden";

// One key names one text. Where the program gives one identifier a second built-in text,
// the comment names it; the language file's one value replaces both.
inline constexpr BuiltInText kSmsWardenTexts[] = {
    // Entry dialog, main window, settings and contact picker.
    {u"IDS_LH_NAME", u"Name"},
    {u"IDS_LH_NUMBER", u"PhoneNumber"},
    {u"IDS_ADTITLE", u"Add"},
    {u"IDS_MDTITLE", u"Edit"},
    {u"IDS_NOTISNULL", u"Name and number must be entered!"},
    {u"IDS_NUMBEREXITING", u"Number already exists!"},
    {u"1002", u"姓名：", kLabelKind},
    {u"1003", u"号码：", kLabelKind},
    {u"40011", u"确定", kLabelKind},
    {u"40014", u"取消", kLabelKind},
    {u"108", u"40011,40014$", kButtonListKind},
    {u"IDS_APP_TITLE", u"SMS Firewall"},
    {u"40006", u"新建", kLabelKind},  // also the menu item "添加"
    {u"40024", u"导入", kLabelKind},
    {u"40007", u"删除", kLabelKind},
    {u"40008", u"修改", kLabelKind},
    {u"40017", u"设置", kLabelKind},
    {u"40018", u"退出", kLabelKind},
    {u"1004", u"发现垃圾短信的处理方式：", kLabelKind},
    {u"IDS_STTITLE", u"Settings"},
    {u"IDS_TRANSFER", u"Send to Spam folder"},
    {u"IDS_DELETE", u"Delete"},
    {u"IDS_IGNORE", u"Deliver normally"},
    {u"40028", u"全选", kLabelKind},
    {u"40029", u"反选", kLabelKind},
    {u"40033", u"取消", kLabelKind},
    {u"40030", u"下一步", kLabelKind},
    {u"IDS_DLGSELTITLE", u"select phone type"},
    {u"40036", u"全选", kLabelKind},
    {u"40037", u"反选", kLabelKind},
    {u"40042", u"上一步", kLabelKind},
    {u"2", u"取消", kLabelKind},
    {u"1", u"完成", kLabelKind},
    {u"40005", u"菜单", kLabelKind},
    {u"101", u"40006,40005$", kButtonListKind},
    {u"IDS_SAVEFAIL", u"The filter list could not be saved!"},
    {u"40027", u"工具", kLabelKind},
    {u"117", u"40027,40030$", kButtonListKind},
    {u"40035", u"工具", kLabelKind},
    {u"119", u"40035,1$", kButtonListKind},
    // The history of filtered messages.
    {u"40043", u"过滤记录", kLabelKind},
    {u"IDS_HISTTITLE", u"History"},
    {u"IDS_LH_TIME", u"Time"},
    {u"IDS_LH_SENDER", u"Sender"},
    {u"40044", u"完成", kLabelKind},
    {u"40045", u"菜单", kLabelKind},
    {u"124", u"40044,40045$", kButtonListKind},
    {u"40046", u"解除过滤", kLabelKind},
    {u"40047", u"清除", kLabelKind},
    {u"IDS_UNBLOCK_PROMPT", u"Remove %s (%s) from the filter list?"},  // the entry's name and number
    {u"IDS_NOTBLOCKED", u"This sender is no longer filtered."},
    // The event log's entries of filtered messages, which the inbox's rule client writes:
    // the sender and the matching list entry's name.
    {u"IDS_LOG_SMSMOVED", u"Message moved to spam: %s,%s"},
    {u"IDS_LOG_SMSDELETED", u"Message deleted: %s,%s"},
};

// A text of the program, named by its key.
using SmsWardenText = TextOf<kSmsWardenTexts>;

// The built-in text of a control, menu item or soft key of the program's resources.
consteval const char16_t* SmsWardenLabel(int id) { return FindBuiltInLabel(kSmsWardenTexts, id); }
