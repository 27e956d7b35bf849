// The call-blocking manager's entry: the program folder, the language file, the single
// instance, the list and the main window.
#include <memory>

#include "CCallWarden.h"
#include "MainWindow.h"
#include "ProgramInstance.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Program.h"
#include "handset/Thread.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view, int showCommand) {
  CCallWarden& app = CCallWarden::Get();
  std::u16string folder = handset::GetProgramFolder();
  if (folder.empty()) {
    handset::MessageBox(nullptr, u"getmodulefilename fail!", u"CallWarden", handset::kMbOk | handset::kMbTopmost);
    return 0;
  }
  if (!app.Initialise(instance, folder)) {
    handset::MessageBox(nullptr, u"LoadLanguageCgf fail!", u"CallWarden", handset::kMbOk | handset::kMbTopmost);
    return 0;
  }
  // One instance: the first holds the named object for its lifetime.
  std::unique_ptr<handset::NamedMutex> lock = ClaimProgramInstance(app.className, app.title);
  if (!lock) {
    app.Reset();
    return 0;
  }
  RegisterMainWindowClass();
  app.LoadList();
  handset::WindowHandle main = CreateMainWindow();
  if (!main) {
    app.Reset();
    return 0;
  }
  handset::ShowWindow(main, showCommand);
  handset::UpdateWindow(main);
  int code = handset::RunMessageLoop();
  app.Reset();
  return code;
}
