// Every text that the suite looks up in the language file, with its built-in default.
#include "LanguageCatalogue.h"

#include "handset/Text.h"

namespace {

// The last column of kTexts uses these short names. Rows of this kind include the ones with
// placeholders: IDS_SCANRESULT has two %d, the files first and the viruses second, and
// IDS_FSCREATEMSG has three %s for the path, the virus name and the result, so a changed default
// has to keep their number and order. The kind cannot be told from the key: kivce 40050 is T and
// kivce 40144 is L although both keys are numbers, which is why each row states it.
constexpr LanguageTextKind T = LanguageTextKind::kText;
// Rows of this kind have numbers as keys, and some of them are the entries of a button list in the
// same section: 40001 "菜单" and 40002 "帮助" are what kivce 1004 lists. Such a row cannot be removed
// or renumbered alone, because the list would then name a key that is not there. One label can
// also serve two lists: kivce 40036 stands in both 1021 and 110, so a change of its text concerns
// both bars.
constexpr LanguageTextKind L = LanguageTextKind::kLabel;
// The default of such a row is not wording but a list of keys, separated by commas and closed by
// "$", which is there for a single entry too, as in kivce 187 "40037$". The keys differ in length,
// so the comma is what divides them: callwarden 119 "40019,1$" gives 40019 "工具" and then 1 "完成".
// Each listed key has its own L row in the section of the list, and a new list needs the same.
constexpr LanguageTextKind B = LanguageTextKind::kButtonList;

// The names stand in the order in which their groups follow each other in kTexts, and each section
// used there has one entry here. Nothing ties the two arrays together: a group added to kTexts
// under a new section is found by FindSuiteLanguageText at once, but SuiteLanguageSections does
// not report it until its name is added here as well. A name added here without rows is reported
// although no text can be found under it.
const char16_t* const kSections[] = {u"kivce",     u"KivSVC",  u"callwarden",
                                     u"smswarden", u"upgrade", u"tskvw"};

// One key names one text per section. Where a program gives one identifier two built-in
// texts, the comment names the other; the language file's one value replaces both.
const LanguageText kTexts[] = {
    // The scanner: start-up, main window and its commands.
    {u"kivce", u"IDS_APP_TITLE", u"Tarvel杀毒", T},
    {u"kivce", u"IDS_UPDATE_SUCCEED", u"您安装的Tarvel杀毒软件已经成功更新!", T},
    {u"kivce", u"40050", u"病毒扫描", T},  // also the menu item "查杀病毒"
    {u"kivce", u"40133", u"来电防火墙", T},
    {u"kivce", u"40111", u"短信防火墙", T},
    {u"kivce", u"40112", u"任务管理器", T},
    {u"kivce", u"40113", u"升级", T},
    {u"kivce", u"1001", u"关于", T},
    {u"kivce", u"IDS_STARTUPUPGRADE_FAIL", u"启动升级程序失败", T},
    {u"kivce", u"IDS_STARTUPPROCESS_FAIL", u"启动进程管理失败", T},
    {u"kivce", u"IDS_STARTUPSMS_FAIL", u"启动短信防火墙失败", T},
    {u"kivce", u"IDS_STARTUPCALL_FAIL", u"启动短信防火墙失败", T},
    {u"kivce", u"IDS_CONNECT_GPRS", u"升级程序需要连接网络,无线网络可能产生费用。是否继续？", T},
    {u"kivce", u"40116", u"扫描", T},  // also the menu item "杀毒"
    {u"kivce", u"40097", u"选择查杀对象", T},
    {u"kivce", u"40098", u"设置", T},  // also the menu item "详细设置"
    {u"kivce", u"40144", u"系统设置", L},
    {u"kivce", u"40138", u"查看日志", L},
    {u"kivce", u"40019", u"退出", L},
    {u"kivce", u"40023", u"帮助主题", L},
    {u"kivce", u"40022", u"公司主页", L},  // the maker's home page
    {u"kivce", u"40021", u"用户社区", L},  // the maker's community pages
    {u"kivce", u"40036", u"完成", L},  // also the virus-scan screen's soft key "返回"
    // The soft keys of the main window and of the virus-scan screen.
    {u"kivce", u"40001", u"菜单", L},
    {u"kivce", u"40002", u"帮助", L},
    {u"kivce", u"40003", u"菜单", L},
    {u"kivce", u"1004", u"40001,40002$", B},
    {u"kivce", u"1021", u"40003,40036$", B},
    // The scan window.
    {u"kivce", u"1013", u"扫描文件数：", L},
    {u"kivce", u"1015", u"发现病毒数：", L},
    {u"kivce", u"40115", u"完成", L},
    {u"kivce", u"1028", u"40115$", B},
    {u"kivce", u"40114", u"病毒扫描", T},
    {u"kivce", u"IDS_LIST_VNAME", u"查杀病毒", T},
    {u"kivce", u"IDS_LIST_FNAME", u"文件名", T},
    {u"kivce", u"IDS_LIST_STATE", u"状态", T},
    {u"kivce", u"IDS_IGNORE", u"忽略", T},
    {u"kivce", u"IDS_CLEANS", u"清除成功", T},
    {u"kivce", u"IDS_DELETES", u"删除成功", T},
    {u"kivce", u"IDS_QUARANS", u"隔离成功", T},
    {u"kivce", u"IDS_CLEANF", u"清除失败", T},
    {u"kivce", u"IDS_DELETEF", u"删除失败", T},
    {u"kivce", u"IDS_QUARANF", u"隔离失败", T},
    {u"kivce", u"IDS_SCANRESULT", u"本次共扫描文件 %d 个，发现病毒 %d 个。", T},
    {u"kivce", u"IDS_STOPSCAN", u"停止病毒扫描？", T},
    {u"kivce", u"IDS_DBLOAD_FAIL", u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。", T},
    {u"kivce", u"IDS_HASHDB_DAMAGED", u"哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。", T},
    // What a scan left out inside an archive, for the log.
    {u"kivce", u"IDS_ARCSKIP_SIZE", u"压缩包数据超过限制，其余部分未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_MEMBERSIZE", u"压缩包成员过大，其余部分未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_MEMBERS", u"压缩包成员过多，其余部分未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_DEPTH", u"压缩包嵌套过深，未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_RATIO", u"压缩比过高，其余部分未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_ENCRYPTED", u"加密的成员，未扫描", T},
    {u"kivce", u"IDS_ARCSKIP_DAMAGED", u"压缩包已损坏，其余部分未扫描", T},
    // The scanner's settings.
    {u"kivce", u"40038", u"确定", L},
    {u"kivce", u"40103", u"取消", L},
    {u"kivce", u"115", u"40038,40103$", B},
    {u"kivce", u"1016", u"扫描文件类型：", L},
    {u"kivce", u"1017", u"发现病毒的处理方式：", L},
    {u"kivce", u"1019", u"日志文件大小：", L},
    {u"kivce", u"IDS_CLEAN", u"清除", T},
    {u"kivce", u"IDS_DELETE", u"删除", T},
    {u"kivce", u"IDS_ALLFILE", u"所有文件", T},
    {u"kivce", u"IDS_EXEFILE", u"程序文件", T},
    {u"kivce", u"IDS_LOGSIZE1", u"50 KB", T},
    {u"kivce", u"IDS_LOGSIZE2", u"100 KB", T},
    {u"kivce", u"IDS_LOGSIZE3", u"256 KB", T},
    // The log viewer.
    {u"kivce", u"40141", u"完成", L},
    {u"kivce", u"40139", u"清除", L},
    {u"kivce", u"202", u"40141,40139$", B},
    {u"kivce", u"IDS_DLGLOG", u"日志", T},
    {u"kivce", u"IDS_DATE", u"日期", T},
    {u"kivce", u"IDS_EVENT", u"事件", T},
    {u"kivce", u"1032", u"日期：", L},
    {u"kivce", u"1033", u"事件：", L},
    {u"kivce", u"40037", u"确定", L},
    {u"kivce", u"187", u"40037$", B},
    {u"kivce", u"IDS_CLEARLOGPROMT", u"即将删除所有日志条目，是否继续？", T},
    // The folder chooser and the about box.
    {u"kivce", u"40035", u"选择", L},
    {u"kivce", u"110", u"40035,40036$", B},
    {u"kivce", u"1023", u"产品信息", L},
    {u"kivce", u"1020", u"当前版本：", L},
    {u"kivce", u"1025", u"更新时间：", L},
    {u"kivce", u"1018", u"", L},  // product name, legal notice, company and web address:
    {u"kivce", u"1022", u"", L},  // texts of the build
    {u"kivce", u"1024", u"", L},
    {u"kivce", u"1026", u"", L},

    // The service: title, result texts, alert, card-scan dialog and tray menu.
    {u"KivSVC", u"IDS_FSCHANGETITLE", u"Tarvel监控", T},
    {u"KivSVC", u"IDS_IGNORE", u"忽略", T},
    {u"KivSVC", u"IDS_CLEANSUCCED", u"清除成功", T},
    {u"KivSVC", u"IDS_DELETESUCCED", u"删除成功", T},
    {u"KivSVC", u"IDS_QUARSUCCED", u"隔离成功", T},
    {u"KivSVC", u"IDS_CLEANFAILED", u"清除失败", T},
    {u"KivSVC", u"IDS_DELETEFAILED", u"删除失败", T},
    {u"KivSVC", u"IDS_QUARFAILED", u"隔离失败", T},
    {u"KivSVC", u"IDS_FSCREATEMSG",
     u"<html><body><form method=\"POST\" action=> 文件路径：<font color=\"#FF0000\"><b>%s</b>"
     u"</font><br>病毒名称：<font color=\"#FF0000\"><b>%s</b></font><br>查杀结果：<font "
     u"color=\"#FF0000\"><b>%s</b></font><p align=right><input type=button name='cmd:10' "
     u"value='确定'> </p></body></html>",
     T},
    {u"KivSVC", u"1003", u"文件数：", L},
    {u"KivSVC", u"1005", u"病毒数：", L},
    {u"KivSVC", u"IDS_VIRUSNAME", u"病毒名", T},
    {u"KivSVC", u"IDS_FILENAME", u"文件名", T},
    {u"KivSVC", u"IDS_SCANRET", u"杀毒结果", T},
    {u"KivSVC", u"IDS_SCANRESULT", u"本次共扫描文件 %d 个，发现病毒 %d 个", T},
    {u"KivSVC", u"40009", u"停止扫描", T},  // the soft key's resource label is "完成"
    {u"KivSVC", u"IDS_STOPSCAN", u"停止查杀病毒吗？", T},
    {u"KivSVC", u"IDS_EXIT", u"退出", T},
    {u"KivSVC", u"IDS_DBLOAD_FAIL", u"病毒库文件无法加载，未能扫描。请重新安装或升级病毒库。", T},  // as the scanner's
    {u"KivSVC", u"IDS_HASHDB_DAMAGED", u"哈希病毒库文件已损坏，本次只用其余病毒库扫描。请重新安装或升级病毒库。", T},  // as the scanner's
    {u"KivSVC", u"40004", u"启动Tarvel杀毒", L},
    {u"KivSVC", u"40018", u"智能升级", L},
    {u"KivSVC", u"40022", u"来电防火墙", L},
    {u"KivSVC", u"40019", u"短信防火墙", L},
    {u"KivSVC", u"40020", u"任务管理器", L},
    {u"KivSVC", u"40005", u"实时扫描", L},
    {u"KivSVC", u"40013", u"插卡扫描", L},
    {u"KivSVC", u"IDS_STARTUPMAIN_FAIL", u"启动Tarvel杀毒主程序失败！", T},
    {u"KivSVC", u"IDS_STARTUPUPGRADE_FAIL", u"启动升级程序失败！", T},
    {u"KivSVC", u"IDS_STARTUPSMS_FAIL", u"启动短信防火墙失败！", T},
    {u"KivSVC", u"IDS_STARTUPPROCESS_FAIL", u"启动任务管理器失败！", T},
    {u"KivSVC", u"IDS_STARTUPCALL_FAIL", u"启动电话防火墙失败！", T},
    {u"KivSVC", u"IDS_PROMT2", u"禁用实时扫描，将使您的移动设备处于不安全状态，是否继续？", T},
    {u"KivSVC", u"IDS_PROMT1", u"禁用存储卡扫描，您的移动设备有可能通过存储卡感染病毒，是否继续？", T},

    // The call-blocking manager: entry dialog, main window, settings and contact picker.
    {u"callwarden", u"40010", u"确定", L},
    {u"callwarden", u"40011", u"取消", L},  // also the main menu's "退出"
    {u"callwarden", u"112", u"40010,40011$", B},
    {u"callwarden", u"1002", u"", L},  // the dialog's two labels, texts of its resources
    {u"callwarden", u"1003", u"", L},
    {u"callwarden", u"IDS_ADTITLE", u"添加", T},
    {u"callwarden", u"IDS_MDTITLE", u"Edit", T},
    {u"callwarden", u"IDS_MARK_INVALID",
     u"号段黑名单，必须以字符'*'结尾，字符'*'前的号码长度至少2位且不超过6位。", T},
    {u"callwarden", u"IDS_NUMBEREXITING", u"列表中已经存在此号码！", T},
    {u"callwarden", u"IDS_NOTISNULL", u"姓名、号码不能为空！", T},
    {u"callwarden", u"IDS_SAVEFAIL", u"黑名单保存失败！", T},  // said when a change of the list cannot be saved
    {u"callwarden", u"IDS_APP_TITLE", u"来电防火墙", T},
    {u"callwarden", u"IDS_MOBILEPHONE", u"移动电话", T},
    {u"callwarden", u"IDS_BUSINESSPHONE", u"工作电话", T},
    {u"callwarden", u"IDS_BUSINESSPHONE2", u"工作电话2", T},
    {u"callwarden", u"IDS_HOMEPHONE", u"住宅电话", T},
    {u"callwarden", u"IDS_HOMEPHONE2", u"住宅电话2", T},
    {u"callwarden", u"IDS_CARPHONE", u"车载电话", T},
    {u"callwarden", u"IDS_ASSITPHONE", u"助理电话", T},
    {u"callwarden", u"40004", u"新建", L},
    {u"callwarden", u"40005", u"添加", L},
    {u"callwarden", u"40009", u"导入", L},
    {u"callwarden", u"40006", u"删除", L},
    {u"callwarden", u"40007", u"编辑", L},
    {u"callwarden", u"40008", u"设置", L},
    {u"callwarden", u"40002", u"菜单", L},  // the main bar's key that opens menu 107
    {u"callwarden", u"103", u"40004,40002$", B},
    {u"callwarden", u"IDS_LH_NAME", u"姓名", T},
    {u"callwarden", u"IDS_LH_NUMBER", u"号码", T},
    {u"callwarden", u"1004", u"", L},  // the settings label has no built-in text of its own
    {u"callwarden", u"IDS_STTITLE", u"设置", T},
    {u"callwarden", u"IDS_DROPLINE", u"拒绝接听", T},
    {u"callwarden", u"IDS_IGNORE", u"照常应答", T},
    {u"callwarden", u"40014", u"全选", L},
    {u"callwarden", u"40015", u"反选", L},
    {u"callwarden", u"40022", u"取消", L},
    {u"callwarden", u"40013", u"下一步", L},
    {u"callwarden", u"40012", u"工具", L},  // the picker's first tools key
    {u"callwarden", u"118", u"40012,40013$", B},
    {u"callwarden", u"IDS_DLGSELTITLE", u"选择电话类型", T},
    {u"callwarden", u"IDS_LISTSEL_PHONE", u"电话", T},
    {u"callwarden", u"IDS_TELSEL_PROMT", u"请选择电话类型", T},
    {u"callwarden", u"40017", u"全选", L},
    {u"callwarden", u"40018", u"反选", L},
    {u"callwarden", u"40021", u"上一步", L},
    {u"callwarden", u"2", u"取消", L},
    {u"callwarden", u"1", u"完成", L},
    {u"callwarden", u"40019", u"工具", L},  // the picker's second tools key
    {u"callwarden", u"119", u"40019,1$", B},
    {u"callwarden", u"IDS_DLGCTTITLE", u"选择电话号码", T},

    // The SMS filter manager: entry dialog, main window, settings and contact picker.
    {u"smswarden", u"IDS_LH_NAME", u"Name", T},
    {u"smswarden", u"IDS_LH_NUMBER", u"PhoneNumber", T},
    {u"smswarden", u"IDS_ADTITLE", u"Add", T},
    {u"smswarden", u"IDS_MDTITLE", u"Edit", T},
    {u"smswarden", u"IDS_NOTISNULL", u"Name and number must be entered!", T},
    {u"smswarden", u"IDS_NUMBEREXITING", u"Number already exists!", T},
    {u"smswarden", u"1002", u"姓名：", L},
    {u"smswarden", u"1003", u"号码：", L},
    {u"smswarden", u"40011", u"确定", L},
    {u"smswarden", u"40014", u"取消", L},
    {u"smswarden", u"108", u"40011,40014$", B},
    {u"smswarden", u"IDS_APP_TITLE", u"SMS Firewall", T},
    {u"smswarden", u"IDS_MOBILEPHONE", u"移动电话", T},
    {u"smswarden", u"IDS_BUSINESSPHONE", u"工作电话", T},
    {u"smswarden", u"IDS_BUSINESSPHONE2", u"工作电话2", T},
    {u"smswarden", u"IDS_HOMEPHONE", u"住宅电话", T},
    {u"smswarden", u"IDS_HOMEPHONE2", u"住宅电话2", T},
    {u"smswarden", u"IDS_CARPHONE", u"车载电话", T},
    {u"smswarden", u"IDS_ASSITPHONE", u"助理电话", T},
    {u"smswarden", u"40006", u"新建", L},  // also the menu item "添加"
    {u"smswarden", u"40024", u"导入", L},
    {u"smswarden", u"40007", u"删除", L},
    {u"smswarden", u"40008", u"修改", L},
    {u"smswarden", u"40017", u"设置", L},
    {u"smswarden", u"40018", u"退出", L},
    {u"smswarden", u"1004", u"发现垃圾短信的处理方式：", L},
    {u"smswarden", u"IDS_STTITLE", u"Settings", T},
    {u"smswarden", u"IDS_TRANSFER", u"Send to Spam folder", T},
    {u"smswarden", u"IDS_DELETE", u"Delete", T},
    {u"smswarden", u"IDS_IGNORE", u"Deliver normally", T},
    {u"smswarden", u"40028", u"全选", L},
    {u"smswarden", u"40029", u"反选", L},
    {u"smswarden", u"40033", u"取消", L},
    {u"smswarden", u"40030", u"下一步", L},
    {u"smswarden", u"IDS_DLGSELTITLE", u"select phone type", T},
    {u"smswarden", u"IDS_LISTSEL_PHONE", u"电话", T},
    {u"smswarden", u"IDS_TELSEL_PROMT", u"请选择电话类型", T},
    {u"smswarden", u"40036", u"全选", L},
    {u"smswarden", u"40037", u"反选", L},
    {u"smswarden", u"40042", u"上一步", L},
    {u"smswarden", u"2", u"取消", L},
    {u"smswarden", u"1", u"完成", L},
    {u"smswarden", u"IDS_DLGCTTITLE", u"选择电话号码", T},
    {u"smswarden", u"40005", u"菜单", L},
    {u"smswarden", u"101", u"40006,40005$", B},
    {u"smswarden", u"IDS_SAVEFAIL", u"The filter list could not be saved!", T},
    {u"smswarden", u"40027", u"工具", L},
    {u"smswarden", u"117", u"40027,40030$", B},
    {u"smswarden", u"40035", u"工具", L},
    {u"smswarden", u"119", u"40035,1$", B},

    // The upgrade program: the download worker and the window.
    {u"upgrade", u"msg_netic", u"Network initialization complete", T},
    {u"upgrade", u"msg_dcf", u"Downloading configuration file...", T},
    {u"upgrade", u"msg_dcfc", u"Downloading of configuration file complete", T},
    {u"upgrade", u"msg_fnbd", u"%d files need to be downloaded", T},
    {u"upgrade", u"msg_ouf", u"Obtaining update file (%s)", T},
    {u"upgrade", u"msg_dof", u"Download of (%s) complete", T},
    {u"upgrade", u"msg_sfic", u"Search for file information complete", T},
    {u"upgrade", u"msg_sdf", u"Downloading file (%s)", T},
    {u"upgrade", u"msg_dofc", u"Download of file (%s) complete", T},
    {u"upgrade", u"msg_iURL", u"Downloading file (%s)", T},
    {u"upgrade", u"app_title", u"Tarvel update program", T},
    {u"upgrade", u"msg_ulog", u"Update log", T},
    {u"upgrade", u"msg_eui", u"Exit? The update is incomplete.", T},
    {u"upgrade", u"msg_lvai", u"Latest version already installed", T},
    {u"upgrade", u"msg_fou", u"Failed to obtain update files", T},
    {u"upgrade", u"msg_fign", u"Failed to initialize GPRS network. Try again in a few moments.", T},
    {u"upgrade", u"msg_fou2",
     u"Failed to obtain update files. Ensure that your mobile is connected to a GPRS network.", T},
    {u"upgrade", u"msg_lcf", u"Failed to load update configuration file", T},
    {u"upgrade", u"msg_lcf2",
     u"Failed to load update configuration file. The configuration file may be damaged.", T},
    {u"upgrade", u"msg_flup", u"Failed to launch update program", T},
    {u"upgrade", u"msg_flup2", u"Failed to launch update program. Please try again.", T},
    // The upgrade program: a set that does not verify.
    {u"upgrade", u"msg_usr", u"Update refused", T},
    {u"upgrade", u"msg_rkey", u"The update cannot be checked: no update key is installed. Nothing was changed.", T},
    {u"upgrade", u"msg_rnol", u"The update files are not signed. Nothing was changed.", T},
    {u"upgrade", u"msg_rsig", u"The signature of the update files is not valid. Nothing was changed.", T},
    {u"upgrade", u"msg_rlst", u"The signed list of the update files is damaged. Nothing was changed.", T},
    {u"upgrade", u"msg_rcnf", u"The update configuration does not match its signature. Nothing was changed.", T},
    {u"upgrade", u"msg_rnam", u"The update names a file outside the program folder (%s). Nothing was changed.", T},
    {u"upgrade", u"msg_rfil", u"The update file (%s) does not match its signature. Nothing was changed.", T},
    {u"upgrade", u"msg_rres", u"The update names a file that the handset uses itself (%s). Nothing was changed.", T},
    {u"upgrade", u"msg_rget", u"Failed to obtain update file (%s). Nothing was changed.", T},
    {u"upgrade", u"4008", u"", L},  // the soft key's label is the program's string 102
    {u"upgrade", u"101", u"4008$", B},

    // The task manager: main window, soft keys, details dialogs.
    {u"tskvw", u"IDS_APPNAME", u"Task Manager", T},
    {u"tskvw", u"IDS_PMFAIL", u"Failed to initialize. Click OK to exit.", T},
    {u"tskvw", u"IDS_CTHSF", u"CreateToolHelp32Snapshot function failed", T},
    {u"tskvw", u"IDS_PROCESS", u"Process name", T},
    {u"tskvw", u"IDS_PID", u"Process ID", T},
    {u"tskvw", u"IDS_TID", u"Thread ID", T},
    {u"tskvw", u"IDS_BASEPRI", u"Priority", T},
    {u"tskvw", u"IDS_KEYPROCESS",
     u"This is a system task. Ending a system task may cause loss of data and system "
     u"instability. Continue?",
     T},
    {u"tskvw", u"IDS_TPROCESSFAIL", u"Failed to end process!", T},
    {u"tskvw", u"IDS_PDI", u"Process information", T},
    {u"tskvw", u"IDS_TDI", u"Thread information", T},
    {u"tskvw", u"IDS_SHIDF", u"SHInitDialog function failed!", T},
    {u"tskvw", u"4008", u"操作", L},
    {u"tskvw", u"4007", u"菜单", L},
    {u"tskvw", u"109", u"4008,4007$", B},
    {u"tskvw", u"40018", u"结束", L},
    {u"tskvw", u"40009", u"详细", L},
    {u"tskvw", u"4002", u"进程", L},
    {u"tskvw", u"4003", u"线程", L},
    {u"tskvw", u"4005", u"刷新", L},
    {u"tskvw", u"4006", u"退出", L},
    {u"tskvw", u"4001", u"返回", L},
    {u"tskvw", u"101", u"4001$", B},
    {u"tskvw", u"1001", u"进程名:", L},
    {u"tskvw", u"1002", u"进程ID:", L},
    {u"tskvw", u"1003", u"优先级:", L},
    {u"tskvw", u"1004", u"线程数:", L},
    {u"tskvw", u"1005", u"类型:", L},
    {u"tskvw", u"1006", u"路径:", L},
    {u"tskvw", u"1013", u"线程ID:", L},
    {u"tskvw", u"1014", u"父进程ID:", L},
    {u"tskvw", u"1015", u"线程优先级:", L},
};

}  // namespace

// The span takes its length from the array, so a section added to kSections is counted without a
// number to adjust, and there is no null entry at the end to stop at: callers go by the size. It
// refers to the array itself, which lasts as long as the program, so the span and the names in it
// can be kept without copying them.
std::span<const char16_t* const> SuiteLanguageSections() { return kSections; }

// Gives the rows in the order they are written, grouped by section, with all three kinds mixed. A
// caller that wants wording to show or translate has to look at the kind, because the button lists
// come along too: among the kivce rows "40001,40002$" follows directly after the label "菜单" of
// 40003. As the rows are constant and last as long as the program, a pointer to one of them stays
// good, and FindSuiteLanguageText gives out pointers into this same array.
std::span<const LanguageText> SuiteLanguageTexts() { return kTexts; }

// Both names are needed because the programs reuse identifiers for different texts: 40022 is
// "公司主页" in kivce, "来电防火墙" in KivSVC and "取消" in callwarden. Asked for callwarden and 40022, the
// search passes the first two rows, whose section differs, and returns the third. The result is
// the built-in row, not what a language file may have put in its place, and it belongs to the
// table, so the caller must not free it.
const LanguageText* FindSuiteLanguageText(const char16_t* section, const char16_t* key) {
  // A missing name is answered like an unknown one, so a caller may pass on what it has without
  // checking it first. The test has to come before the loop, since both pointers go into the
  // comparisons from the first row on.
  if (section == nullptr || key == nullptr) return nullptr;
  // The row has to be taken by reference: the address returned from the loop is then that of the
  // table's own element. With a copy in `t` the caller would get the address of a local that is
  // gone after the return. The search goes through the rows in turn, so a text of tskvw is reached
  // only after the rows of the five other sections, and an unknown name costs a pass over the
  // whole table; that matters to a caller that asks repeatedly.
  for (const LanguageText& t : kTexts) {
    // Letter case does not count in either name, so "KIVSVC" finds the rows written as "KivSVC";
    // two rows of one section must therefore differ by more than case. The key is compared only
    // once the section matches. The first match ends the search: if a key were entered twice in a
    // section, the later row would never be found here, though SuiteLanguageTexts would still list
    // it.
    if (handset::EqualsNoCase(t.section, section) && handset::EqualsNoCase(t.key, key)) return &t;
  }
  // Null covers a null argument, an unknown section and a key that its section does not have, and
  // the caller cannot tell which it was. There is no falling back to another section: KivSVC with
  // 40113 ends here although kivce has that key. The pointer has to be tested before the row is
  // read.
  return nullptr;
}
