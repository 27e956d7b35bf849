// The main window, its lists, commands and row drawing.
#include "TaskWindow.h"

#include "CMuiMenuBar.h"
#include "CTaskView.h"
#include "DetailsDialog.h"
#include "ListBackground.h"
#include "ProgramWindow.h"
#include "TaskRows.h"
#include "TaskViewIds.h"
#include "handset/Dialog.h"
#include "handset/Resources.h"

namespace {

// Builds the task manager's window with two owner-drawn lists, processes and threads, that lie
// over each other. Creation posts a refresh command, which takes a snapshot and fills the process
// list; the thread list is filled from that same snapshot when asked for. Each row stores its
// process or thread id as its item value, and SelectedValue reads it back for the details, the
// thread list and ending a process. Handles, snapshot and column width live in CTaskView, so
// Initialise has to run first.
constexpr int kIdColumnWidth = 85;
// Blank space between a column's edge and its text.
constexpr int kCellMargin = 6;

handset::WindowHandle CreateList(handset::WindowHandle parent, int id, const handset::Rect& area,
                                 TaskViewText first, TaskViewText second) {
  CTaskView& app = CTaskView::Get();
  handset::WindowHandle list = handset::CreateWindow(
      handset::kListViewClass, u"",
      handset::kWsChild | handset::kWsVisible | handset::kWsHScroll | handset::kLvsReport | handset::kLvsSingleSel |
          handset::kLvsSortAscending | handset::kLvsOwnerDrawFixed,
      area.left, area.top, area.Width(), area.Height(), parent, id, app.instance);
  if (!list) return nullptr;
  if (app.backgroundPicture) AttachListBackground(list, app.instance, app.backgroundPicture);
  handset::ListViewInsertColumn(list, 0, app.Text(first), app.firstColumnWidth);
  handset::ListViewInsertColumn(list, 1, app.Text(second), kIdColumnWidth);
  return list;
}

// The two lists cover the same area; the one in front hides the other.
void BringToFront(handset::WindowHandle list) {
  CTaskView& app = CTaskView::Get();
  handset::WindowHandle other = list == app.processList ? app.threadList : app.processList;
  if (other) handset::ShowWindow(other, handset::kSwHide);
  handset::SetWindowPos(list, handset::kHwndTop, 0, 0, 0, 0,
                        handset::kSwpNoMove | handset::kSwpNoSize | handset::kSwpShowWindow);
  // Remembered so that the window can give the focus back to this list when it is activated again.
  app.frontList = list;
  handset::SetFocus(list);
}

void Refresh() {
  CTaskView& app = CTaskView::Get();
  app.snapshot.reset();
  app.snapshot = handset::ToolhelpSnapshot::Take(handset::kSnapProcess | handset::kSnapThread);
  if (!app.snapshot) {
    app.Message(app.mainWindow, u"IDS_CTHSF", handset::kMbOk | handset::kMbIconStop);
  }
  handset::SendMessage(app.processList, handset::kLvmDeleteAllItems);
  if (app.snapshot) {
    for (const handset::ProcessEntry& p : app.snapshot->Processes()) {
      int row = handset::ListViewInsertItem(app.processList, 0, p.exeFile, static_cast<intptr_t>(p.processId));
      if (row >= 0) handset::ListViewSetItemText(app.processList, row, 1, FormatHex(p.processId, false));
    }
  }
  SelectFirstRow(app.processList);
  BringToFront(app.processList);
}

// Works on the snapshot of the last refresh and takes no new one, so threads started since then do
// not appear. With no process selected the id is 0, and the threads of owner 0 are asked for.
void ShowThreads() {
  CTaskView& app = CTaskView::Get();
  handset::ProcessId pid = SelectedValue(app.processList);
  handset::SendMessage(app.threadList, handset::kLvmDeleteAllItems);
  for (const handset::ThreadEntry& t : ThreadsOf(app.snapshot.get(), pid)) {
    int row = handset::ListViewInsertItem(app.threadList, 0, FormatHex(t.threadId, false),
                                          static_cast<intptr_t>(t.threadId));
    if (row >= 0) {
      // The priority is in hexadecimal here but decimal in the details dialog: 251 shows as
      // 0x000000fb in the row and as 251 there.
      handset::ListViewSetItemText(app.threadList, row, 1, FormatHex(static_cast<uint32_t>(t.basePriority), false));
    }
  }
  SelectFirstRow(app.threadList);
  BringToFront(app.threadList);
}

void EndSelectedProcess(handset::WindowHandle window) {
  CTaskView& app = CTaskView::Get();
  if (handset::GetFocus() != app.processList) return;
  handset::ProcessId pid = SelectedValue(app.processList);
  if (auto process = handset::ProcessHandle::Open(pid)) {
    const handset::ProcessEntry* entry = FindProcess(app.snapshot.get(), pid);
    if (entry && IsSystemProgram(FileNameOf(entry->exeFile))) {
      int answer = app.Message(window, u"IDS_KEYPROCESS", handset::kMbYesNo | handset::kMbIconWarning);
      if (answer != handset::kIdYes) return;
    }
    if (process->Terminate(0)) {
      int row = static_cast<int>(handset::SendMessage(app.processList, handset::kLvmGetSelectionMark));
      handset::SendMessage(app.processList, handset::kLvmDeleteItem, static_cast<uintptr_t>(row));
      return;
    }
  }
  app.Message(window, u"IDS_TPROCESSFAIL", handset::kMbOk | handset::kMbIconStop);
}

bool CreateContent(handset::WindowHandle window) {
  CTaskView& app = CTaskView::Get();
  app.bar = CreateRelabelledBar(window, res::kMainBar, app.instance, app.table.get(), kTaskViewSection);
  if (!app.bar) {
    const std::u16string caption = app.Text(u"IDS_PVTITLE");
    handset::MessageBox(window, app.Text(u"IDS_WNDFAIL"), caption,
                        handset::kMbOk);
    return false;
  }
  handset::Rect area;
  handset::GetClientRect(window, &area);
  if (app.pocketPc) {
    handset::Rect barRect;
    if (handset::GetWindowRect(app.bar, &barRect)) area.bottom -= barRect.Height();
  }
  app.firstColumnWidth = area.Width() - kIdColumnWidth;
  app.processList = CreateList(window, ctl::kProcessList, area, u"IDS_PROCESS", u"IDS_PID");
  app.threadList = CreateList(window, ctl::kThreadList, area, u"IDS_TID", u"IDS_BASEPRI");
  if (!app.processList || !app.threadList) return false;
  app.frontList = app.processList;
  // The first refresh runs once the window is up.
  handset::PostMessage(window, handset::kWmCommand, cmd::kRefresh, 0);
  return true;
}

intptr_t TaskViewProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CTaskView& app = CTaskView::Get();
  switch (message) {
    case handset::kWmCreate:
      app.mainWindow = window;
      return CreateContent(window) ? 0 : -1;
    case handset::kWmActivate:
      if (handset::LowWord(wParam) != handset::kWaInactive && app.frontList) handset::SetFocus(app.frontList);
      return 0;
    case handset::kWmSize:
      // Sent behind the others (the Back key), the task manager ends.
      if (wParam == handset::kSizeMinimized) handset::PostQuitMessage(0);
      return 0;
    case handset::kWmDrawItem: {
      auto* item = reinterpret_cast<const handset::DrawItemInfo*>(lParam);
      if (item && item->controlType == handset::kOdtListView) DrawTaskRow(*item);
      return 1;
    }
    case handset::kWmNotify: {
      auto* header = reinterpret_cast<const handset::NotifyHeader*>(lParam);
      if (header && header->code == handset::kLvnItemActivate &&
          (header->from == app.processList || header->from == app.threadList)) {
        // OpenDetailsOfFocusedList chooses its dialog by the focus, so the activated list must
        // have it first.
        handset::SetFocus(header->from);
        OpenDetailsOfFocusedList();
      }
      return 0;
    }
    case handset::kWmCommand:
      RunTaskCommand(window, static_cast<int>(handset::LowWord(wParam)));
      return 0;
    case handset::kWmClose:
      handset::DestroyWindow(window);
      return 0;
    case handset::kWmDestroy:
      // Clears the handles so that later commands and activations find none. A window other than
      // the recorded one neither clears them nor ends the program.
      if (app.mainWindow == window) {
        app.mainWindow = app.bar = app.processList = app.threadList = app.frontList = nullptr;
        handset::PostQuitMessage(0);
      }
      return 0;
  }
  return handset::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

uint32_t SelectedValue(handset::WindowHandle list) {
  int row = static_cast<int>(handset::SendMessage(list, handset::kLvmGetSelectionMark));
  intptr_t param = 0;
  return RowParam(list, row, param) ? static_cast<uint32_t>(param) : 0;
}

// Has to succeed before CreateTaskViewWindow, which names the same class, and both need the class
// name that CTaskView::Initialise loads.
bool RegisterTaskViewClass() {
  CTaskView& app = CTaskView::Get();
  return RegisterProgramWindowClass(TaskViewProc, app.instance, app.className);
}

handset::WindowHandle CreateTaskViewWindow() {
  CTaskView& app = CTaskView::Get();
  return CreateProgramWindow(app.className, app.title, app.instance);
}

// Takes menu and soft-key commands as well as the refresh posted at creation. Without a process
// list, before creation or after destruction, it ignores them all.
void RunTaskCommand(handset::WindowHandle window, int command) {
  CTaskView& app = CTaskView::Get();
  if (!app.processList) return;
  switch (command) {
    case cmd::kRefresh: Refresh(); break;
    case cmd::kProcesses: BringToFront(app.processList); break;
    case cmd::kThreads: ShowThreads(); break;
    case cmd::kDetails: OpenDetailsOfFocusedList(); break;
    case cmd::kEnd: EndSelectedProcess(window); break;
    case cmd::kExit: handset::DestroyWindow(window); break;
  }
}

void DrawTaskRow(const handset::DrawItemInfo& item) {
  CTaskView& app = CTaskView::Get();
  handset::WindowHandle list = item.item;
  const uint32_t state = static_cast<uint32_t>(handset::SendMessage(
      list, handset::kLvmGetItemState, static_cast<uintptr_t>(item.itemId),
      handset::kLvisSelected | handset::kLvisFocused | handset::kLvisDropHilited));
  const bool listFocused = handset::GetFocus() == list;
  const bool showAlways = (handset::GetWindowLong(list, handset::kGwlStyle) & handset::kLvsShowSelAlways) != 0;
  // A selected row is highlighted only while its list has the focus, because CreateList does not
  // set the show-always style. A drop target is highlighted regardless of focus.
  const bool highlighted = (state & handset::kLvisDropHilited) ||
                           ((state & handset::kLvisSelected) && (listFocused || showAlways));
  // The lists carry no image lists, so there are no state or small images to draw.
  const int widths[2] = {app.firstColumnWidth, kIdColumnWidth};
  PaintListRow(item, app.instance, app.backgroundPicture, highlighted, ListRowCells(item, widths, kCellMargin),
               (state & handset::kLvisFocused) && listFocused);
}
