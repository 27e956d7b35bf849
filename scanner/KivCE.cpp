// The scanner's entry: start-up, the single-instance test, the main window and the loop.
#include "CKivCEApp.h"
#include "CUpdateJournal.h"
#include "FolderChooser.h"
#include "HandsetKind.h"
#include "MainWindow.h"
#include "SettingsChoice.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Program.h"
#include "handset/Thread.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view commandLine, int showCommand) {
  CKivCEApp& app = CKivCEApp::Get();
  // An update that was cut short is completed or rolled back before anything of the
  // product folder is read, and a completed one is told as the applier's restart tells it.
  JournalRecovery recovered = CUpdateJournal::RecoverAtStart(handset::GetProgramFolder());
  app.Initialise(instance, handset::GetProgramFolder());
  if (IsUpdateRestart(commandLine) || recovered == JournalRecovery::kCompleted) {
    app.Message(nullptr,
                app.Text(u"IDS_UPDATE_SUCCEED"),
                handset::kMbOk | handset::kMbIconInformation);
  }
  RegisterMainWindowClass();
  RegisterFolderChooserClass();

  // One instance: a running copy is brought to the front instead.
  if (handset::WindowHandle running = handset::FindWindow(app.className, app.title)) {
    handset::SetForegroundWindow(running);
    return 0;
  }
  // Copies started at the same moment do not see each other's window yet: a named mutex
  // held for the program's life lets only the first one on. A later one waits a little
  // for the first one's window, brings it forward when it shows, and ends either way.
  bool existed = false;
  static std::unique_ptr<handset::NamedMutex> instanceLock;
  instanceLock = handset::NamedMutex::Create(app.className, &existed);
  if (instanceLock && existed) {
    instanceLock.reset();
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (handset::WindowHandle running = handset::FindWindow(app.className, app.title)) {
        handset::SetForegroundWindow(running);
        break;
      }
      handset::Sleep(500);
    }
    return 0;
  }
  app.config.Prepare();
  app.log.SetLimit(StartLogLimit(app.config));

  handset::WindowHandle main = CreateMainWindow();
  if (!main) return 0;
  handset::ShowWindow(main, showCommand);
  handset::UpdateWindow(main);

  int code = RunScannerLoop();
  app.Reset();
  app.texts.Drop();
  return code;
}
