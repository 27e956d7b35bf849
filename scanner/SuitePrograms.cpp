// Process creation for the suite's programs and the browser.
#include "SuitePrograms.h"

#include "handset/FileStore.h"
#include "handset/Process.h"

bool StartSuiteProgram(const std::u16string& programFolder, const SuiteProgram& program) {
  return handset::CreateProcess(programFolder + program.file, u"").has_value();
}

std::u16string HelpPagePath(const std::u16string& programFolder, std::u16string_view named, bool touchScreen) {
  const bool plain = !named.empty() && named != u"." && named != u".." &&
                     named.find_first_of(u"\\/:") == std::u16string_view::npos;
  const std::u16string page = programFolder + std::u16string(plain ? named : std::u16string_view(kHelpFile));
  if (!touchScreen) return page;
  // The touch screen's page: ".ppc" before the extension ("KivCE.en.ppc.htm"), when it is there.
  const size_t dot = page.find_last_of(u'.');
  if (dot == std::u16string::npos || dot < programFolder.size()) return page;
  const std::u16string touch = page.substr(0, dot) + u".ppc" + page.substr(dot);
  return handset::GetFileAttributes(touch) != handset::kInvalidAttributes ? touch : page;
}

bool OpenInBrowser(std::u16string_view argument) {
  return handset::CreateProcess(kBrowserPath, argument).has_value();
}
