// The task manager's entry: the single instance, the main window and the loop.
#include <memory>

#include "CTaskView.h"
#include "TaskWindow.h"
#include "handset/Dialog.h"
#include "handset/Process.h"
#include "handset/Program.h"
#include "handset/Thread.h"

int ProgramMain(handset::ModuleHandle instance, std::u16string_view, int showCommand) {
  CTaskView& app = CTaskView::Get();
  app.Initialise(instance, handset::GetProgramFolder());

  bool existed = false;
  std::unique_ptr<handset::NamedMutex> lock = handset::NamedMutex::Create(kInstanceMutexName, &existed);
  if (!lock) {
    handset::MessageBox(nullptr, app.Text(u"IDS_PMFAIL"), u"",
                        handset::kMbOk);
    return -1;
  }
  if (existed) {
    // A running copy: bring its window to the front and end.
    if (handset::WindowHandle running = handset::FindWindow(app.className, app.title)) {
      handset::SetForegroundWindow(running);
    }
    app.Reset();
    return 0;
  }

  RegisterTaskViewClass();
  handset::WindowHandle main = CreateTaskViewWindow();
  int code = 0;
  if (main) {
    handset::ShowWindow(main, showCommand);
    handset::UpdateWindow(main);
    code = handset::RunMessageLoop();
  }
  app.Reset();
  return code;
}
