// The program's side of the shell: without a shell the program keeps to its own windows.
#include "WindowSystem.h"
#include "handset/Errors.h"

namespace handset::windows {

void OnTopLevelChanged() {}

bool ShellPostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  SetLastError(kErrorInvalidHandle);
  return false;
}

WindowHandle ShellFindWindow(std::u16string_view className, std::u16string_view title) { return nullptr; }

bool ShellBringToFront(WindowHandle window) { return false; }

WindowHandle ShellForegroundWindow() { return nullptr; }

}  // namespace handset::windows
