// The main window, its list of blocked numbers, commands and row drawing.
#include "MainWindow.h"

#include "CCallWarden.h"
#include "CListViewItemTextGetter.h"
#include "CMuiMenuBar.h"
#include "CallWardenIds.h"
#include "Dialogs.h"
#include "EntryRules.h"
#include "ListBackground.h"
#include "PlatformType.h"
#include "ProgramWindow.h"
#include "handset/Dialog.h"

namespace {

int SelectedRow() {
  // The list allows a single selection, so its selection mark is the selected row. It is -1 when
  // there is none, which the callers test before using it as an index.
  return static_cast<int>(handset::SendMessage(CCallWarden::Get().listView, handset::kLvmGetSelectionMark));
}

void FillList() {
  CCallWarden& app = CCallWarden::Get();
  handset::SendMessage(app.listView, handset::kLvmDeleteAllItems);
  // Rows go in by entry order, so row i shows entry i. Edit and delete use the row number as the
  // entry's index and depend on this.
  for (const BlockEntry& entry : app.list.Entries()) AppendRow(EntryName(entry), EntryNumber(entry));
  SelectFirstRow(app.listView);
}

void DeleteSelected() {
  CCallWarden& app = CCallWarden::Get();
  int row = SelectedRow();
  if (row < 0) return;
  // On a failed save the row stays, and so does the entry; the user is told.
  if (!RemoveEntryAndSave(app.list, static_cast<size_t>(row))) {
    app.Message(u"IDS_SAVEFAIL");
    return;
  }
  handset::SendMessage(app.listView, handset::kLvmDeleteItem, static_cast<uintptr_t>(row));
  SelectFirstRow(app.listView);
}

void CreateContent(handset::WindowHandle window) {
  CCallWarden& app = CCallWarden::Get();
  app.bar = CreateRelabelledBar(window, res::kMainBar, app.instance, app.table.get(), kCallWardenSection);
  if (!app.bar) return;  // the window stays empty
  handset::Rect area;
  handset::GetClientRect(window, &area);
  // The Pocket PC's soft-key bar covers the bottom of the client area.
  if (app.platformType == kPlatformPocketPc) area.bottom -= handset::kSoftKeyBarHeight;
  app.listView = handset::CreateWindow(
      handset::kListViewClass, u"",
      handset::kWsChild | handset::kWsVisible | handset::kLvsReport | handset::kLvsSingleSel |
          handset::kLvsOwnerDrawFixed,
      0, 0, area.Width(), area.Height(), window, ctl::kList, app.instance);
  if (!app.listView) return;
  if (app.backgroundPicture) AttachListBackground(app.listView, app.instance, app.backgroundPicture);
  handset::SendMessage(app.listView, handset::kLvmSetExtendedStyle, 0, handset::kLvsExFullRowSelect);
  handset::ListViewInsertColumn(app.listView, 0, app.Text(u"IDS_LH_NAME"), area.Width() / 3);
  handset::ListViewInsertColumn(app.listView, 1, app.Text(u"IDS_LH_NUMBER"), area.Width() * 2 / 3);
  FillList();
}

intptr_t MainWindowProc(handset::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  CCallWarden& app = CCallWarden::Get();
  switch (message) {
    case handset::kWmCreate:
      app.mainWindow = window;
      CreateContent(window);
      return 0;
    case handset::kWmSize:
      // Minimising the window ends the message loop.
      if (wParam == handset::kSizeMinimized) handset::PostQuitMessage(0);
      return 0;
    case handset::kWmActivate:
    case handset::kWmSetFocus:
      // Focus goes on to the list when the window gains it or is activated, but not when it is
      // being deactivated. The list may not exist yet, hence the last test.
      if ((message == handset::kWmSetFocus || handset::LowWord(wParam) != handset::kWaInactive) && app.listView) {
        handset::SetFocus(app.listView);
      }
      return 0;
    case handset::kWmDrawItem: {
      auto* item = reinterpret_cast<const handset::DrawItemInfo*>(lParam);
      if (item && item->controlId == static_cast<uint32_t>(ctl::kList)) DrawListRow(*item);
      return 1;
    }
    case handset::kWmCommand:
      RunMainCommand(window, static_cast<int>(handset::LowWord(wParam)));
      return 0;
    case handset::kWmClose:
      // DestroyWindow sends kWmDestroy, where the handles are cleared and the loop is ended; the
      // exit command takes the same way.
      handset::DestroyWindow(window);
      return 0;
    case handset::kWmDestroy:
      if (app.mainWindow == window) {
        // The child windows go with their parent, so their handles must not be used after this.
        app.mainWindow = app.bar = app.listView = nullptr;
        handset::PostQuitMessage(0);
      }
      return 0;
  }
  return handset::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

bool RegisterMainWindowClass() {
  CCallWarden& app = CCallWarden::Get();
  return RegisterProgramWindowClass(MainWindowProc, app.instance, app.className);
}

handset::WindowHandle CreateMainWindow() {
  CCallWarden& app = CCallWarden::Get();
  return CreateProgramWindow(app.className, app.title, app.instance);
}

void RunMainCommand(handset::WindowHandle window, int command) {
  CCallWarden& app = CCallWarden::Get();
  if (!app.listView) return;
  switch (command) {
    case cmd::kNew:
    case cmd::kAdd:
      app.editMode = kModeAdd;
      app.editPosition = -1;
      RunEntryDialog(window);
      break;
    case cmd::kEdit: {
      int row = SelectedRow();
      if (row < 0) break;
      app.editMode = kModeEdit;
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
  if (app.listView) handset::SetFocus(app.listView);
}

void AppendRow(std::u16string_view name, std::u16string_view number) {
  CCallWarden& app = CCallWarden::Get();
  int row = handset::ListViewInsertItem(app.listView, handset::ListViewGetItemCount(app.listView), name);
  // The name went in with the row as column 0; the number needs the row's index, which is negative
  // when the insert failed.
  if (row >= 0) handset::ListViewSetItemText(app.listView, row, 1, number);
}

void DrawListRow(const handset::DrawItemInfo& item) {
  CCallWarden& app = CCallWarden::Get();
  handset::WindowHandle list = item.item;
  // A blank is about 4 pixels wide in the list's font.
  constexpr int kBlank = 4;
  handset::Rect client;
  handset::GetClientRect(list, &client);
  const int widths[2] = {client.Width() / 3, client.Width() * 2 / 3};
  RowCell cells[2];
  int left = item.rect.left;
  for (int column = 0; column < 2; ++column) {
    CListViewItemTextGetter getter;
    // For a client width of 240 and a row starting at 0, the name gets 4 to 72 and the number 88
    // to 232. The space left on both sides keeps the two texts apart.
    cells[column] = {{left + (column == 0 ? kBlank : 2 * kBlank), item.rect.top, left + widths[column] - 2 * kBlank,
                      item.rect.bottom},
                     getter.GetText(list, item.itemId, column)};
    left += widths[column];
  }
  PaintListRow(item, app.instance, app.backgroundPicture, (item.state & handset::kOdsSelected) != 0, cells,
               (item.state & handset::kOdsFocus) && handset::GetFocus() == list);
}
