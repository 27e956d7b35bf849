// The service's texts: its section of the language file and every text it looks up there,
// each with its built-in text.
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kServiceSection = u"KivSVC";

// One key names one text. Where the program gives one identifier a second built-in text,
// the comment names it; the language file's one value replaces both.
inline constexpr BuiltInText kServiceTexts[] = {
    // Title, result texts, alert, card-scan dialog and tray menu.
    {u"IDS_FSCHANGETITLE", u"Tarvel监控"},
    {u"IDS_IGNORE", u"忽略"},
    {u"IDS_CLEANSUCCED", u"清除成功"},
    {u"IDS_DELETESUCCED", u"删除成功"},
    {u"IDS_QUARSUCCED", u"隔离成功"},
    {u"IDS_CLEANFAILED", u"清除失败"},
    {u"IDS_DELETEFAILED", u"删除失败"},
    {u"IDS_QUARFAILED", u"隔离失败"},
    {u"IDS_FSCREATEMSG",
     u"<html><body><form method=\"POST\" action=> 文件路径：<font color=\"#FF0000\"><b>%s</b>"
     u"</font><br>病毒名称：<font color=\"#FF0000\"><b>%s</b></font><br>查杀结果：<font "
     u"color=\"#FF0000\"><b>%s</b></font><p align=right><input type=button name='cmd:10' "
     u"value='确定'> </p></body></html>"},
    {u"1003", u"文件数：", kLabelKind},
    {u"1005", u"病毒数：", kLabelKind},
    {u"IDS_VIRUSNAME", u"病毒名"},
    {u"IDS_FILENAME", u"文件名"},
    {u"IDS_SCANRET", u"杀毒结果"},
    {u"IDS_SCANRESULT", u"本次共扫描文件 %d 个，发现病毒 %d 个"},
    // The same for a count of one (one virus, one file, both); a file without them shows
    // IDS_SCANRESULT.
    {u"IDS_SCANRESULT_1V", u"本次共扫描文件 %d 个，发现病毒 %d 个"},
    {u"IDS_SCANRESULT_1F", u"本次共扫描文件 %d 个，发现病毒 %d 个"},
    {u"IDS_SCANRESULT_1F1V", u"本次共扫描文件 %d 个，发现病毒 %d 个"},
    {u"40009", u"停止扫描"},  // the soft key's resource label is "完成"
    {u"112", u"40009$", kButtonListKind},  // the card-scan dialog's bar
    {u"IDS_STOPSCAN", u"停止查杀病毒吗？"},
    {u"IDS_EXIT", u"退出"},
    {u"IDS_DBLOAD_FAIL", u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。"},  // as the scanner's
    {u"IDS_HASHDB_DAMAGED",
     u"哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。"},  // as the scanner's
    {u"40004", u"启动Tarvel杀毒", kLabelKind},
    {u"40018", u"智能升级", kLabelKind},
    {u"40022", u"来电防火墙", kLabelKind},
    {u"40019", u"短信防火墙", kLabelKind},
    {u"40020", u"任务管理器", kLabelKind},
    {u"40005", u"实时扫描", kLabelKind},
    {u"40013", u"插卡扫描", kLabelKind},
    {u"IDS_STARTUPMAIN_FAIL", u"启动Tarvel杀毒主程序失败！"},
    {u"IDS_STARTUPUPGRADE_FAIL", u"启动升级程序失败！"},
    {u"IDS_STARTUPSMS_FAIL", u"启动短信防火墙失败！"},
    {u"IDS_STARTUPPROCESS_FAIL", u"启动任务管理器失败！"},
    {u"IDS_STARTUPCALL_FAIL", u"启动电话防火墙失败！"},
    {u"IDS_PROMT2", u"禁用实时扫描，将使您的移动设备处于不安全状态，是否继续？"},
    {u"IDS_PROMT1", u"禁用存储卡扫描，您的移动设备有可能通过存储卡感染病毒，是否继续？"},
    // The event log's entries: what the monitor and the card scan found ("virus name,path,
    // result") or left out inside an archive, and each card scan's end.
    {u"IDS_LOG_MONITOR", u"实时监控：%s"},
    {u"IDS_LOG_CARD", u"插卡扫描：%s"},
    {u"IDS_LOG_CARDSTOPPED", u"插卡扫描被中止"},
    {u"IDS_ARCSKIP_SIZE", u"压缩包数据超过限制，其余部分未扫描"},  // as the scanner's
    {u"IDS_ARCSKIP_MEMBERSIZE", u"压缩包成员过大，其余部分未扫描"},
    {u"IDS_ARCSKIP_MEMBERS", u"压缩包成员过多，其余部分未扫描"},
    {u"IDS_ARCSKIP_DEPTH", u"压缩包嵌套过深，未扫描"},
    {u"IDS_ARCSKIP_RATIO", u"压缩比过高，其余部分未扫描"},
    {u"IDS_ARCSKIP_ENCRYPTED", u"加密的成员，未扫描"},
    {u"IDS_ARCSKIP_DAMAGED", u"压缩包已损坏，其余部分未扫描"},
    // What the quarantine did with a find of the monitor or the card scan, for the log
    // ("text,path"), in the scanner's words.
    {u"IDS_QLOG_TAKEN", u"Moved to the quarantine"},
    {u"IDS_QLOG_TOOLARGE", u"Too large for the quarantine, deleted"},
    {u"IDS_QLOG_NOROOM", u"The quarantine could not take it, deleted"},
    {u"IDS_QLOG_FAILED", u"Not moved to the quarantine"},
    {u"IDS_QLOG_DROPPED", u"Removed from the quarantine to make room"},
};

// A text of the program, named by its key.
using KivSvcText = TextOf<kServiceTexts>;

// The built-in text of a control, menu item or soft key of the program's resources.
consteval const char16_t* KivSvcLabel(int id) { return FindBuiltInLabel(kServiceTexts, id); }
