// The main window, its list of filtered senders and its commands.
#include "MainWindow.h"

#include "CMuiMenuBar.h"
#include "CSmsWarden.h"
#include "Dialogs.h"
#include "EntryRules.h"
#include "PlatformType.h"
#include "ProgramWindow.h"
#include "SmsWardenIds.h"
#include "handset/Dialog.h"

namespace {

handset::WindowHandle List() { return CSmsWarden::Get().listView.Window(); }

// The mark is -1 when there is none. Otherwise the row number doubles as the entry's index in the
// filter list.
int SelectedRow() { return static_cast<int>(handset::SendMessage(List(), handset::kLvmGetSelectionMark)); }

void DeleteSelected() {
  CSmsWarden& app = CSmsWarden::Get();
  int row = SelectedRow();
  if (row < 0) return;
  // On a failed save the row stays, and so does the entry; the user is told.
  if (!RemoveEntryAndSave(app.list, static_cast<size_t>(row))) {
    app.Message(u"IDS_SAVEFAIL");
    return;
  }
  handset::SendMessage(List(), handset::kLvmDeleteItem, static_cast<uintptr_t>(row));
  SelectFirstRow(List());
}

void CreateContent(handset::WindowHandle window) {
  CSmsWarden& app = CSmsWarden::Get();
  app.bar = CreateRelabelledBar(window, res::kMainBar, app.instance, app.table.get(), kSmsWardenSection);
  if (!app.bar) return;  // the window stays empty
  handset::Rect area;
  handset::GetClientRect(window, &area);
  // The Pocket PC's menu bar covers the bottom of the client area.
  if (app.platformType == kPlatformPocketPc) area.bottom -= handset::kSoftKeyBarHeight;
  if (!app.listView.Create(window, area, true, ctl::kList, app.instance)) return;
  app.listView.SetBackground(app.backgroundPicture);
  handset::WindowHandle list = List();
  handset::ListViewInsertColumn(list, 0, app.Text(u"IDS_LH_NAME"), area.Width() / 3);
  handset::ListViewInsertColumn(list, 1, app.Text(u"IDS_LH_NUMBER"), area.Width() * 2 / 3);
  for (const FilterEntry& entry : app.list.Entries()) AppendRow(entry);
  SelectFirstRow(List());
}

intptr_t MainWindowProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CSmsWarden& app = CSmsWarden::Get();
  switch (message) {
    case handset::kWmCreate:
      app.mainWindow = window;
      CreateContent(window);
      return 0;
    case handset::kWmSize:
      // Minimising ends the program: the message loop stops and ProgramMain's Reset then destroys
      // the window.
      if (wParam == handset::kSizeMinimized) handset::PostQuitMessage(0);
      return 0;
    case handset::kWmSetFocus:
      if (List()) handset::SetFocus(List());
      return 0;
    case handset::kWmPaint: {
      // The list covers the window: validate only.
      handset::PaintInfo paint;
      // Without this pair the area stays invalid and Windows keeps sending kWmPaint.
      handset::BeginPaint(window, &paint);
      handset::EndPaint(window, &paint);
      return 0;
    }
    case handset::kWmDrawItem: {
      auto* item = reinterpret_cast<const handset::DrawItemInfo*>(lParam);
      if (item && item->controlId == static_cast<uint32_t>(ctl::kList)) app.listView.DrawRow(*item);
      return 1;
    }
    case handset::kWmCommand:
      RunMainCommand(window, static_cast<int>(handset::LowWord(wParam)));
      return 0;
    case handset::kWmClose:
      handset::DestroyWindow(window);
      return 0;
    case handset::kWmDestroy:
      // Reset comes through here too, by way of DestroyWindow. Forget makes List() null, so code
      // that runs after the window's end no longer touches the dead list.
      if (app.mainWindow == window) {
        app.mainWindow = app.bar = nullptr;
        app.listView.Forget();
        handset::PostQuitMessage(0);
      }
      return 0;
  }
  return handset::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// The class takes the module handle that Initialise stores, and it has to be registered before
// CreateMainWindow uses its name.
bool RegisterMainWindowClass() {
  return RegisterProgramWindowClass(MainWindowProc, CSmsWarden::Get().instance, kSmsWardenClass);
}

handset::WindowHandle CreateMainWindow() {
  CSmsWarden& app = CSmsWarden::Get();
  return CreateProgramWindow(kSmsWardenClass, app.title, app.instance);
}

void RunMainCommand(handset::WindowHandle window, int command) {
  CSmsWarden& app = CSmsWarden::Get();
  if (!List()) return;
  switch (command) {
    case cmd::kNew:
      app.editMode = EditorMode::kAdd;
      app.editPosition = -1;
      RunEntryDialog(window);
      break;
    case cmd::kEdit: {
      int row = SelectedRow();
      if (row < 0) break;
      app.editMode = EditorMode::kEdit;
      app.editPosition = row;
      RunEntryDialog(window);
      break;
    }
    case cmd::kDelete: DeleteSelected(); break;
    case cmd::kSettings: RunSettingsDialog(window); break;
    case cmd::kImport: RunContactPicker(window); break;
    case cmd::kHistory: RunHistory(window); break;
    case cmd::kExit: handset::DestroyWindow(window); break;
  }
  if (List()) handset::SetFocus(List());
}

void AppendRow(const BlockEntry& entry) {
  CSmsWarden& app = CSmsWarden::Get();
  // The current row count is the position just after the last row: with rows 0 to 2 present, the
  // new one goes to 3.
  app.listView.InsertRow(handset::ListViewGetItemCount(List()), entry);
}
