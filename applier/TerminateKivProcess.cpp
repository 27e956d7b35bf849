// Walking the device's process snapshot and ending the suite's programs.
#include "TerminateKivProcess.h"

#include <string>

#include "handset/Errors.h"
#include "handset/Process.h"
#include "handset/Text.h"

// Works from a single snapshot, so a program started after it was taken is not looked for. The
// first failure ends the walk with its error code and leaves later processes running;
// CUpdate::UpdateProc turns any code but 0 into -2 before it touches an installed file.
uint32_t TerminateKivProcess() {
  auto snapshot = handset::ToolhelpSnapshot::Take(handset::kSnapProcess);
  if (!snapshot) {
    uint32_t error = handset::GetLastError();
    return error != 0 ? error : handset::kErrorGeneric;
  }
  if (snapshot->Processes().empty()) return handset::kErrorNoMoreFiles;
  for (const handset::ProcessEntry& entry : snapshot->Processes()) {
    std::u16string path = handset::GetProcessImagePath(entry.processId).substr(0, 260);
    size_t slash = path.rfind(u'\\');
    // An empty path has no backslash either, so a process whose image path cannot be read is
    // passed over here.
    if (slash == std::u16string::npos) continue;
    std::u16string_view name = std::u16string_view(path).substr(slash + 1);
    for (const char16_t* program : kKivPrograms) {
      if (!handset::EqualsNoCase(name, program)) continue;
      auto process = handset::ProcessHandle::Open(entry.processId);
      if (!process) {
        // A program that ended between the snapshot and now needs no ending.
        if (handset::GetProcessImagePath(entry.processId).empty()) continue;
        return handset::GetLastError();
      }
      if (process->ExitCode() != handset::kStillActive) continue;
      if (!process->Terminate(0)) return handset::GetLastError();
    }
  }
  return 0;
}
