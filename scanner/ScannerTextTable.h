// The scanner's texts: its section of the language file and every text it looks up there,
// each with its built-in text.
#pragma once
#include "BuiltInText.h"

inline constexpr const char16_t* kScannerSection = u"kivce";

// One key names one text. Where the scanner gives one identifier a second built-in text,
// the comment names it; the language file's one value replaces both.
inline constexpr BuiltInText kScannerTexts[] = {
    // Start-up, main window and its commands.
    {u"IDS_APP_TITLE", u"Tarvel杀毒"},
    {u"IDS_UPDATE_SUCCEED", u"您安装的Tarvel杀毒软件已经成功更新!"},
    {u"40050", u"病毒扫描"},  // also the menu item "查杀病毒"
    {u"40133", u"来电防火墙"},
    {u"40111", u"短信防火墙"},
    {u"40112", u"任务管理器"},
    {u"40113", u"升级"},
    {u"1001", u"关于"},
    {u"IDS_STARTUPUPGRADE_FAIL", u"启动升级程序失败"},
    {u"IDS_STARTUPPROCESS_FAIL", u"启动进程管理失败"},
    {u"IDS_STARTUPSMS_FAIL", u"启动短信防火墙失败"},
    {u"IDS_STARTUPCALL_FAIL", u"启动短信防火墙失败"},
    {u"IDS_CONNECT_GPRS", u"升级程序需要连接网络,无线网络可能产生费用。是否继续？"},
    {u"IDS_CONFIRM", u"确认"},  // the upgrade question's caption when asked from the list
    {u"IDS_HELPFILE", u"KivCE.htm"},  // the help page in the program's folder
    {u"40116", u"扫描"},  // also the menu item "杀毒"
    {u"40097", u"选择查杀对象"},
    {u"40098", u"设置"},  // also the menu item "详细设置"
    {u"40144", u"系统设置", kLabelKind},
    {u"40138", u"查看日志", kLabelKind},
    {u"40019", u"退出", kLabelKind},
    {u"40023", u"帮助主题", kLabelKind},
    {u"40022", u"公司主页", kLabelKind},  // the maker's home page
    {u"40021", u"用户社区", kLabelKind},  // the maker's community pages
    {u"40036", u"完成", kLabelKind},      // also the virus-scan screen's soft key "返回"
    // The soft keys of the main window and of the virus-scan screen.
    {u"40001", u"菜单", kLabelKind},
    {u"40002", u"帮助", kLabelKind},
    {u"40003", u"菜单", kLabelKind},
    {u"1004", u"40001,40002$", kButtonListKind},
    {u"1021", u"40003,40036$", kButtonListKind},
    // The scan window, and the log's entries for a scan's start and its stop by the user.
    {u"IDS_LOG_SCANSTART", u"手动扫描"},
    {u"IDS_LOG_SCANSTOPPED", u"用户终止手动扫描"},
    {u"1013", u"扫描文件数：", kLabelKind},
    {u"1015", u"发现病毒数：", kLabelKind},
    {u"40115", u"完成", kLabelKind},
    {u"1028", u"40115$", kButtonListKind},
    {u"40114", u"病毒扫描"},
    {u"IDS_LIST_VNAME", u"查杀病毒"},
    {u"IDS_LIST_FNAME", u"文件名"},
    {u"IDS_LIST_STATE", u"状态"},
    {u"IDS_IGNORE", u"忽略"},
    {u"IDS_CLEANS", u"清除成功"},
    {u"IDS_DELETES", u"删除成功"},
    {u"IDS_QUARANS", u"隔离成功"},
    {u"IDS_CLEANF", u"清除失败"},
    {u"IDS_DELETEF", u"删除失败"},
    {u"IDS_QUARANF", u"隔离失败"},
    {u"IDS_SCANRESULT", u"本次共扫描文件 %d 个，发现病毒 %d 个。"},
    // The same for a count of one, where a language's words change with the count (one
    // virus, one file, both); a file without them shows IDS_SCANRESULT.
    {u"IDS_SCANRESULT_1V", u"本次共扫描文件 %d 个，发现病毒 %d 个。"},
    {u"IDS_SCANRESULT_1F", u"本次共扫描文件 %d 个，发现病毒 %d 个。"},
    {u"IDS_SCANRESULT_1F1V", u"本次共扫描文件 %d 个，发现病毒 %d 个。"},
    {u"IDS_STOPSCAN", u"停止病毒扫描？"},
    {u"IDS_DBLOAD_FAIL", u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。"},
    {u"IDS_HASHDB_DAMAGED", u"哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。"},
    // What a scan left out inside an archive, for the log.
    {u"IDS_ARCSKIP_SIZE", u"压缩包数据超过限制，其余部分未扫描"},
    {u"IDS_ARCSKIP_MEMBERSIZE", u"压缩包成员过大，其余部分未扫描"},
    {u"IDS_ARCSKIP_MEMBERS", u"压缩包成员过多，其余部分未扫描"},
    {u"IDS_ARCSKIP_DEPTH", u"压缩包嵌套过深，未扫描"},
    {u"IDS_ARCSKIP_RATIO", u"压缩比过高，其余部分未扫描"},
    {u"IDS_ARCSKIP_ENCRYPTED", u"加密的成员，未扫描"},
    {u"IDS_ARCSKIP_DAMAGED", u"压缩包已损坏，其余部分未扫描"},
    // The scanner's settings.
    {u"40038", u"确定", kLabelKind},
    {u"40103", u"取消", kLabelKind},
    {u"115", u"40038,40103$", kButtonListKind},
    {u"1016", u"扫描文件类型：", kLabelKind},
    {u"1017", u"发现病毒的处理方式：", kLabelKind},
    {u"1019", u"日志文件大小：", kLabelKind},
    {u"IDS_CLEAN", u"清除"},
    {u"IDS_DELETE", u"删除"},
    {u"IDS_ALLFILE", u"所有文件"},
    {u"IDS_EXEFILE", u"程序文件"},
    {u"IDS_LOGSIZE1", u"50 KB"},
    {u"IDS_LOGSIZE2", u"100 KB"},
    {u"IDS_LOGSIZE3", u"256 KB"},
    // The log viewer.
    {u"40141", u"完成", kLabelKind},
    {u"40139", u"清除", kLabelKind},
    {u"202", u"40141,40139$", kButtonListKind},
    {u"IDS_DLGLOG", u"日志"},
    {u"IDS_DATE", u"日期"},
    {u"IDS_EVENT", u"事件"},
    {u"1032", u"日期：", kLabelKind},
    {u"1033", u"事件：", kLabelKind},
    {u"40037", u"确定", kLabelKind},
    {u"187", u"40037$", kButtonListKind},
    {u"IDS_CLEARLOGPROMT", u"即将删除所有日志条目，是否继续？"},
    // The folder chooser and the about box.
    {u"IDS_TREEFAIL", u"create TreeView Error"},  // the chooser could not make its tree
    {u"IDS_TREEFAIL_CAPTION", u"Caption"},
    {u"IDS_BARFAIL", u"SHCreateMenuBar Failed"},  // nor its soft keys
    {u"IDS_BARFAIL_CAPTION", u"Error"},
    {u"40035", u"选择", kLabelKind},
    {u"110", u"40035,40036$", kButtonListKind},
    {u"1023", u"产品信息", kLabelKind},
    {u"1020", u"当前版本：", kLabelKind},
    {u"1025", u"更新时间：", kLabelKind},
    {u"1018", u"", kLabelKind},  // product name, legal notice, company and web address:
    {u"1022", u"", kLabelKind},  // texts of the build
    {u"1024", u"", kLabelKind},
    {u"1026", u"", kLabelKind},
    // The quarantine: the main list's row and the menu item, its window, its questions and
    // answers, and its log lines ("text,path").
    {u"40150", u"Quarantine"},
    {u"40151", u"Restore", kLabelKind},
    {u"40152", u"Menu", kLabelKind},
    {u"40153", u"Delete", kLabelKind},
    {u"40154", u"Delete all", kLabelKind},
    {u"40155", u"Back", kLabelKind},
    {u"206", u"40151,40152$", kButtonListKind},
    {u"IDS_QDAMAGED", u"Damaged entry"},
    {u"IDS_QRESTORED", u"The file was put back as %s."},
    {u"IDS_QREPLACE", u"There is a file %s now. Replace it with the one from the quarantine?"},
    {u"IDS_QRESTORE_DAMAGED", u"This entry is damaged and cannot be restored."},
    {u"IDS_QRESTORE_FAILED", u"The file could not be put back as %s."},
    {u"IDS_QDELETE", u"Delete %s from the quarantine for good?"},
    {u"IDS_QDELETEALL", u"Delete all %d entries from the quarantine for good?"},
    {u"IDS_QDELETE_FAILED", u"The entry could not be deleted."},
    {u"IDS_QLOG_TAKEN", u"Moved to the quarantine"},
    {u"IDS_QLOG_TOOLARGE", u"Too large for the quarantine, deleted"},
    {u"IDS_QLOG_NOROOM", u"The quarantine could not take it, deleted"},
    {u"IDS_QLOG_FAILED", u"Not moved to the quarantine"},
    {u"IDS_QLOG_DROPPED", u"Removed from the quarantine to make room"},
    {u"IDS_QLOG_RESTORED", u"Restored from the quarantine"},
    {u"IDS_QLOG_DELETED", u"Deleted from the quarantine"},
};

inline constexpr BuiltInTextSection kScannerTextSection = {kScannerSection, kScannerTexts};

// A text of the scanner, named by its key.
using ScannerText = TextOf<kScannerTexts>;

// The built-in text of a control, menu item or soft key of the scanner's resources.
consteval const char16_t* ScannerLabel(int id) { return FindBuiltInLabel(kScannerTexts, id); }
