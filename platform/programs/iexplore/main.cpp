// The handset's browser "\Windows\iexplore.exe": shows the page its command line names.
#include "BrowserWindow.h"
#include "handset/Program.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view commandLine, int showCommand) {
  using namespace handset::browser;
  RegisterBrowserClass(instance);
  handset::WindowHandle window = CreateBrowserWindow(instance, LoadPage(commandLine));
  if (!window) return 1;
  handset::ShowWindow(window, showCommand);
  handset::SetForegroundWindow(window);
  return handset::RunMessageLoop();
}
