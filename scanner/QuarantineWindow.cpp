// The quarantine's window (template 205): the list of entries and its commands.
#include "QuarantineWindow.h"

#include <cstdio>
#include <vector>

#include "CKivCEApp.h"
#include "CQuarantine.h"
#include "HandsetKind.h"
#include "LanguageFormat.h"
#include "ProgramWindow.h"
#include "ScanTexts.h"
#include "ScannerCommands.h"
#include "ScannerUi.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

// Lists the quarantine's entries in three columns and carries out restore, delete and delete-all.
// QuarantineProc hands each command to Restore, Delete or DeleteAll; the first two get their entry
// from Selected. These handlers ask or report by message box, log what succeeded and call Fill to
// rebuild the rows. A row keeps only its entry's number, and the entry is read again from
// App().quarantine for each command. The open window's handle lives in the app object's
// quarantineWindow, through which OpenQuarantineWindow keeps to a single window.
CKivCEApp& App() { return CKivCEApp::Get(); }

// A text of the scanner with one value put in.
std::u16string Formatted(ScannerText text, TextArg value) {
  std::u16string format = App().Text(text);
  return FormatLanguageText(format.c_str(), text.Default(), {value});
}

// Control characters of a name show as '?', so that a row stays one line.
std::u16string Printable(std::u16string text) {
  for (char16_t& c : text) {
    if (c < 0x20 || c == 0x7F) c = u'?';
  }
  return text;
}

h::WindowHandle List(h::WindowHandle dialog) { return h::GetDlgItem(dialog, ctl::kQuarantineList); }

// Rebuilds the whole list from the quarantine, so the selection returns to the first row each
// time.
void Fill(h::WindowHandle dialog) {
  h::WindowHandle list = List(dialog);
  h::SendMessage(list, h::kLvmDeleteAllItems, 0, 0);
  const std::vector<QuarantineEntry> entries = App().quarantine->List();
  int row = 0;
  for (const QuarantineEntry& entry : entries) {
    // The entry's number is stored as the row's parameter, and Selected finds the entry by it
    // rather than by the row's position.
    int at = h::ListViewInsertItem(list, row, QuarantineRowName(entry), static_cast<intptr_t>(entry.number));
    // An entry whose row could not be inserted is passed over without advancing row, so the next
    // entry takes that position.
    if (at < 0) continue;
    h::ListViewSetItemText(list, at, 1,
                           entry.damaged ? App().Text(u"IDS_QDAMAGED") : Printable(entry.record.virusName));
    h::ListViewSetItemText(list, at, 2, QuarantineRowDate(entry));
    ++row;
  }
  if (row > 0) SelectFirstRow(list);
}

// The entry of the selected row, read afresh; false when no row is selected or the entry
// is gone.
bool Selected(h::WindowHandle dialog, QuarantineEntry& out) {
  h::WindowHandle list = List(dialog);
  // Searching from -1 covers the list from its first row; the answer is -1 when nothing is
  // selected.
  int row = static_cast<int>(h::SendMessage(list, h::kLvmGetNextItem, static_cast<uintptr_t>(-1), h::kLvniSelected));
  intptr_t param = 0;
  if (!RowParam(list, row, param)) return false;
  for (const QuarantineEntry& entry : App().quarantine->List()) {
    if (entry.number == static_cast<uint32_t>(param)) {
      out = entry;
      return true;
    }
  }
  return false;
}

void Say(h::WindowHandle dialog, const std::u16string& text) {
  App().Message(dialog, text, h::kMbOk | h::kMbIconInformation);
}
bool Ask(h::WindowHandle dialog, const std::u16string& text) {
  return App().Message(dialog, text, h::kMbYesNo | h::kMbIconQuestion) == h::kIdYes;
}

// The line gets the full original path, while the delete question shows only the file name.
void Log(ScannerText text, const std::u16string& path) {
  App().log.WriteLimited(QuarantineLogText(App().texts, text, path));
}

// Puts the selected entry's file back at its original path, asking first if another file is there.
void Restore(h::WindowHandle dialog) {
  QuarantineEntry entry;
  if (!Selected(dialog, entry)) return;
  const std::u16string path = entry.record.originalPath;
  if (entry.damaged) {
    Say(dialog, App().Text(u"IDS_QRESTORE_DAMAGED"));
    return;
  }
  // The first try passes false, and a file already at the path comes back as kExists. Only after
  // the user's Yes does the second call pass true to replace it.
  QuarantineRestore result = App().quarantine->Restore(entry.number, false);
  if (result == QuarantineRestore::kExists) {
    // No keeps both as they are.
    if (!Ask(dialog, Formatted(u"IDS_QREPLACE", Printable(path)))) return;
    result = App().quarantine->Restore(entry.number, true);
  }
  // Judges whichever call came last. On kExists or kFailed the list is not refilled, so the
  // selection stays on the entry for another try.
  switch (result) {
    case QuarantineRestore::kRestored:
      Log(u"IDS_QLOG_RESTORED", path);
      Fill(dialog);
      Say(dialog, Formatted(u"IDS_QRESTORED", Printable(path)));
      break;
    // The damage came to light only during the restore, so the rows are read again before the user
    // is told.
    case QuarantineRestore::kDamaged:
      Fill(dialog);
      Say(dialog, App().Text(u"IDS_QRESTORE_DAMAGED"));
      break;
    case QuarantineRestore::kExists:
    case QuarantineRestore::kFailed:
      Say(dialog, Formatted(u"IDS_QRESTORE_FAILED", Printable(path)));
      break;
  }
}

void Delete(h::WindowHandle dialog) {
  QuarantineEntry entry;
  if (!Selected(dialog, entry)) return;
  if (!Ask(dialog, Formatted(u"IDS_QDELETE", QuarantineRowName(entry)))) return;
  if (App().quarantine->Delete(entry.number)) {
    Log(u"IDS_QLOG_DELETED", entry.record.originalPath);
  } else {
    Say(dialog, App().Text(u"IDS_QDELETE_FAILED"));
  }
  // Refills after a failure too, so that the rows show what the quarantine holds now.
  Fill(dialog);
}

// Works on one snapshot of the entries, so the number in the question is the number of deletions
// tried.
void DeleteAll(h::WindowHandle dialog) {
  const std::vector<QuarantineEntry> entries = App().quarantine->List();
  if (entries.empty()) return;
  if (!Ask(dialog, Formatted(u"IDS_QDELETEALL", static_cast<int>(entries.size())))) return;
  bool failed = false;
  for (const QuarantineEntry& entry : entries) {
    if (App().quarantine->Delete(entry.number)) {
      Log(u"IDS_QLOG_DELETED", entry.record.originalPath);
    } else {
      // A failure does not stop the loop; the remaining entries are still tried, and one message
      // at the end covers all failures.
      failed = true;
    }
  }
  Fill(dialog);
  if (failed) Say(dialog, App().Text(u"IDS_QDELETE_FAILED"));
}

// Builds the bar, title and columns, then fills the list. False makes QuarantineProc destroy the
// dialog.
bool Initialise(h::WindowHandle dialog) {
  CKivCEApp& app = App();
  if (!MakeFullScreen(dialog, app.platformType != kPlatformSmartphone)) return false;
  if (CreateScannerBar(dialog, res::kQuarantineBar) == nullptr) return false;
  h::SetWindowText(dialog, app.Text(u"40150"));
  h::WindowHandle list = List(dialog);
  h::SendMessage(list, h::kLvmSetExtendedStyle, 0, h::kLvsExFullRowSelect);
  h::Rect client;
  h::GetClientRect(dialog, &client);
  h::MoveWindow(list, 0, 0, client.Width(), client.Height());
  const int width = client.Width();
  h::ListViewInsertColumn(list, 0, app.Text(u"IDS_LIST_FNAME"), width * 2 / 5);
  h::ListViewInsertColumn(list, 1, app.Text(u"IDS_LIST_VNAME"), width * 3 / 10);
  // The last column takes what the integer divisions leave, so the three add up to the full width:
  // 176 gives 70, 52 and 54.
  h::ListViewInsertColumn(list, 2, app.Text(u"IDS_DATE"), width - width * 2 / 5 - width * 3 / 10);
  Fill(dialog);
  return true;
}

// A tap or the action key on a row only selects it: a file comes back only by the Restore
// the user chose from the soft key or the menu.
intptr_t QuarantineProc(h::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  CKivCEApp& app = App();
  switch (message) {
    case h::kWmInitDialog:
      app.quarantineWindow = dialog;
      if (!Initialise(dialog)) {
        // Cleared before the window goes, so that the app object does not keep the handle of a
        // dialog that failed to start.
        app.quarantineWindow = nullptr;
        h::DestroyWindow(dialog);
      }
      return 0;
    case h::kWmCommand:
      switch (h::LowWord(wParam)) {
        case cmd::kQuarantineRestore: Restore(dialog); return 1;
        case cmd::kQuarantineDelete: Delete(dialog); return 1;
        case cmd::kQuarantineDeleteAll: DeleteAll(dialog); return 1;
        case cmd::kQuarantineBack:
        case h::kIdOk:
        case h::kIdCancel:
          h::DestroyWindow(dialog);
          return 1;
      }
      return 0;
    case h::kWmActivate:
      // Focus goes to the list at each activation, also after a message box closes, so that the
      // keys move the selection again.
      if (h::LowWord(wParam) != h::kWaInactive) h::SetFocus(List(dialog));
      return 0;
    case h::kWmDestroy:
      // Only this dialog's own handle is cleared; a different one stored there stays.
      if (app.quarantineWindow == dialog) app.quarantineWindow = nullptr;
      return 0;
  }
  return 0;
}

}  // namespace

// The part after the last backslash: "\Temp\a.exe" gives "a.exe". A path without a backslash is
// shown whole.
std::u16string QuarantineRowName(const QuarantineEntry& entry) {
  const std::u16string& path = entry.record.originalPath;
  size_t cut = path.rfind(u'\\');
  return Printable(cut == std::u16string::npos ? path : path.substr(cut + 1));
}

std::u16string QuarantineRowDate(const QuarantineEntry& entry) {
  const QuarantineTime& t = entry.record.time;
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(t.year),
                static_cast<unsigned>(t.month), static_cast<unsigned>(t.day), static_cast<unsigned>(t.hour),
                static_cast<unsigned>(t.minute));
  return h::Utf8ToUtf16(text);
}

void OpenQuarantineWindow(h::WindowHandle owner) {
  CKivCEApp& app = App();
  // IsWindow guards against a stored handle whose window no longer exists; a new dialog is created
  // then.
  if (app.quarantineWindow && h::IsWindow(app.quarantineWindow)) {
    h::SetForegroundWindow(app.quarantineWindow);
    return;
  }
  h::WindowHandle dialog = h::CreateDialog(app.instance, res::kQuarantineDialog, owner, QuarantineProc);
  // The dialog may already have destroyed itself while handling kWmInitDialog, so its handle is
  // tested before it is shown.
  if (dialog && h::IsWindow(dialog)) h::ShowWindow(dialog, h::kSwShow);
}
