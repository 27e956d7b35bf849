// The SMS filter manager's entry: the language file, the single instance, the list, the
// spam folder and the settings key, and the main window.
#include <memory>

#include "CSmsWarden.h"
#include "MainWindow.h"
#include "ProgramInstance.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Program.h"
#include "handset/Thread.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view, int showCommand) {
  CSmsWarden& app = CSmsWarden::Get();
  app.Initialise(instance, handset::GetProgramFolder());
  // One instance: the first holds the named object for its lifetime; a second start brings
  // the first one's window forward.
  std::unique_ptr<handset::NamedMutex> lock = ClaimProgramInstance(kSmsWardenClass, app.title);
  if (!lock || !RegisterMainWindowClass()) {
    app.Reset();
    return 0;
  }
  app.LoadList();
  app.PrepareSpamFolderAndSettings();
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
