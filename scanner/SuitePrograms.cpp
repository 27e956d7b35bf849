// Process creation for the suite's programs and the browser.
#include "SuitePrograms.h"

#include "handset/Process.h"

bool StartSuiteProgram(const std::u16string& programFolder, const SuiteProgram& program) {
  return handset::CreateProcess(programFolder + program.file, u"").has_value();
}

bool OpenInBrowser(std::u16string_view argument) {
  return handset::CreateProcess(kBrowserPath, argument).has_value();
}
