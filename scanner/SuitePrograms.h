// Starting the suite's other programs and the handset's browser.
#pragma once
#include <string>
#include <string_view>

// A program the scanner starts from its own folder, with the text shown when it cannot.
struct SuiteProgram {
  const char16_t* file;
  const char16_t* failureKey;
  const char16_t* failureDefault;
};

inline constexpr SuiteProgram kUpgradeProgram = {u"upgrade.exe", u"IDS_STARTUPUPGRADE_FAIL",
                                                 u"启动升级程序失败"};
inline constexpr SuiteProgram kTaskViewProgram = {u"tskvw.exe", u"IDS_STARTUPPROCESS_FAIL",
                                                  u"启动进程管理失败"};
inline constexpr SuiteProgram kSmsProgram = {u"smswarden.exe", u"IDS_STARTUPSMS_FAIL",
                                             u"启动短信防火墙失败"};
// The call firewall's failure text is, by default, the SMS firewall's.
inline constexpr SuiteProgram kCallProgram = {u"CallWarden.exe", u"IDS_STARTUPCALL_FAIL",
                                              u"启动短信防火墙失败"};

inline constexpr const char16_t* kBrowserPath = u"\\windows\\iexplore.exe";
inline constexpr const char16_t* kHelpFile = u"KivCE.htm";

// Starts programFolder + the program's file with no arguments and does not track it;
// false when the start failed.
bool StartSuiteProgram(const std::u16string& programFolder, const SuiteProgram& program);
// Starts the browser with `argument` (a file path or an address); false when it failed.
bool OpenInBrowser(std::u16string_view argument);
