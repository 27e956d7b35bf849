// Process creation for the suite's programs and the browser.
#include "SuitePrograms.h"

#include "handset/Process.h"

bool StartSuiteProgram(const std::u16string& programFolder, const SuiteProgram& program) {
  return handset::CreateProcess(programFolder + program.file, u"").has_value();
}

std::u16string HelpPagePath(const std::u16string& programFolder, std::u16string_view named) {
  const bool plain = !named.empty() && named != u"." && named != u".." &&
                     named.find_first_of(u"\\/:") == std::u16string_view::npos;
  return programFolder + std::u16string(plain ? named : std::u16string_view(kHelpFile));
}

bool OpenInBrowser(std::u16string_view argument) {
  return handset::CreateProcess(kBrowserPath, argument).has_value();
}
