// Starting the suite's other programs and the handset's browser.
#pragma once
#include <string>
#include <string_view>

#include "ScannerTextTable.h"

// A program the scanner starts from its own folder, with the text shown when it cannot.
struct SuiteProgram {
  const char16_t* file;
  ScannerText failure;
};

inline constexpr SuiteProgram kUpgradeProgram = {u"upgrade.exe", u"IDS_STARTUPUPGRADE_FAIL"};
inline constexpr SuiteProgram kTaskViewProgram = {u"tskvw.exe", u"IDS_STARTUPPROCESS_FAIL"};
inline constexpr SuiteProgram kSmsProgram = {u"smswarden.exe", u"IDS_STARTUPSMS_FAIL"};
// The call firewall's failure text is, by default, the SMS firewall's.
inline constexpr SuiteProgram kCallProgram = {u"CallWarden.exe", u"IDS_STARTUPCALL_FAIL"};

inline constexpr const char16_t* kBrowserPath = u"\\windows\\iexplore.exe";
// The help page's built-in name; the language file names the page of its own language.
inline constexpr ScannerText kHelpFileText = u"IDS_HELPFILE";
inline constexpr const char16_t* kHelpFile = kHelpFileText.Default();

// Starts programFolder + the program's file with no arguments and does not track it;
// false when the start failed.
bool StartSuiteProgram(const std::u16string& programFolder, const SuiteProgram& program);
// The help page to open: the page the language file names (`named`) in the program's
// folder when it is a plain file name, the built-in page otherwise. On a touch screen (a
// Pocket PC) the page's touch variant, named with ".ppc" before its extension, when the
// folder has one.
std::u16string HelpPagePath(const std::u16string& programFolder, std::u16string_view named, bool touchScreen = false);
// Starts the browser with `argument` (a file path or an address); false when it failed.
bool OpenInBrowser(std::u16string_view argument);
