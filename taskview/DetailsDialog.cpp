// The details dialogs: full-screen, soft-key bar 101, relabelled, filled from the snapshot.
#include "DetailsDialog.h"

#include "CTaskView.h"
#include "FullScreenDialog.h"
#include "TaskRows.h"
#include "TaskViewIds.h"
#include "TaskWindow.h"
#include "handset/Dialog.h"

namespace {

// The longest path the platform gives for a process.
constexpr size_t kMaxPath = 260;

// Looks up the process list's selected id in the snapshot of the last refresh. Without a match it
// returns early, and the value controls keep the empty text of their template.
void FillProcess(handset::WindowHandle dialog) {
  CTaskView& app = CTaskView::Get();
  handset::ProcessId pid = SelectedValue(app.processList);
  const handset::ProcessEntry* p = FindProcess(app.snapshot.get(), pid);
  if (p == nullptr) return;
  handset::SetDlgItemText(dialog, ctl::kProcessName, p->exeFile);
  handset::SetDlgItemText(dialog, ctl::kProcessId, FormatHex(p->processId, true));
  // The limits cut the text rather than round the number: with 3 characters, 1234 would show as
  // "123".
  handset::SetDlgItemText(dialog, ctl::kPriorityClass, FormatDecimal(p->basePriority, 3));
  handset::SetDlgItemText(dialog, ctl::kThreadCount, FormatDecimal(static_cast<long>(p->threadCount), 7));
  handset::SetDlgItemText(dialog, ctl::kProcessType, u"32-Bit");
  // The path is asked of the system now, by id, while the other values date from the snapshot.
  std::u16string path = handset::GetProcessImagePath(p->processId);
  if (path.size() > kMaxPath) path.resize(kMaxPath);
  handset::SetDlgItemText(dialog, ctl::kProcessPath, path);
}

void FillThread(handset::WindowHandle dialog) {
  CTaskView& app = CTaskView::Get();
  const handset::ThreadEntry* t = FindThread(app.snapshot.get(), SelectedValue(app.threadList));
  if (t == nullptr) return;
  handset::SetDlgItemText(dialog, ctl::kThreadId, FormatHex(t->threadId, true));
  handset::SetDlgItemText(dialog, ctl::kOwnerProcessId, FormatHex(t->ownerProcessId, true));
  handset::SetDlgItemText(dialog, ctl::kThreadPriority, FormatDecimal(t->basePriority, 11));
}

intptr_t DetailsProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CTaskView& app = CTaskView::Get();
  switch (message) {
    case handset::kWmInitDialog: {
      const bool process = lParam == res::kProcessDialog;
      const uint32_t flags = handset::kShidifSizeDlgFullScreen | (app.smartphone ? 0 : handset::kShidifDoneButton);
      if (!SetUpFullScreenDialog(dialog, res::kDetailsBar, app.instance, app.table.get(), kTaskViewSection, flags)) {
        app.Message(dialog, u"IDS_SHIDF", handset::kMbOk | handset::kMbIconStop);
        handset::EndDialog(dialog, -1);
        return 1;
      }
      handset::SetWindowText(dialog, process ? app.Text(u"IDS_PDI")
                                             : app.Text(u"IDS_TDI"));
      if (process) FillProcess(dialog);
      else FillThread(dialog);
      return 1;
    }
    case handset::kWmCommand: {
      int command = static_cast<int>(handset::LowWord(wParam));
      if (command == cmd::kBack || command == handset::kIdOk || command == handset::kIdCancel) {
        handset::EndDialog(dialog, command);
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace

void OpenDetailsOfFocusedList() {
  CTaskView& app = CTaskView::Get();
  // Read before the dialog opens, because the dialog takes the focus. The handle both selects the
  // template and is the one to get the focus back.
  handset::WindowHandle focus = handset::GetFocus();
  int templateId = 0;
  // The test for a null focus matters because the list handles are null too while there is no
  // window, and two nulls would compare equal.
  if (focus && focus == app.processList) templateId = res::kProcessDialog;
  else if (focus && focus == app.threadList) templateId = res::kThreadDialog;
  if (templateId == 0) return;
  if (handset::FindDialogTemplate(app.instance, templateId) == nullptr) return;
  handset::DialogBox(app.instance, templateId, nullptr, DetailsProc, templateId);
  handset::SetFocus(focus);
}
