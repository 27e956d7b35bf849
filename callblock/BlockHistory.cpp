// The history dialog of the call-blocking and SMS filter managers, read from the event log.
#include "BlockHistory.h"

#include "FullScreenDialog.h"
#include "LogTimeText.h"
#include "ProductKey.h"
#include "ProductLog.h"
#include "ProgramWindow.h"
#include "handset/Controls.h"
#include "handset/Dialog.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

namespace h = handset;

// The mark's text for entry `newest` of a log of `count` entries.
std::u16string MarkOf(int count, const LogEntry& newest) {
  // For a log of 12 entries this gives "12|", the newest entry's date and time with a space
  // between, "|" and its event text. FirstUnseenEntry reads the leading digits back and rebuilds
  // the rest to compare, so a change to this layout makes marks already stored count as unknown.
  std::u16string mark = h::ToDecimal(count);
  mark += u'|';
  mark += h::AnsiToWide(newest.date);
  mark += u' ';
  mark += h::AnsiToWide(newest.time);
  mark += u'|';
  mark += h::AnsiToWide(newest.event);
  return mark;
}

// The dialog's state while it runs; one history at a time in the program's one thread.
struct OpenHistory {
  const HistorySetup* setup = nullptr;
  CLogBinding log;
  std::vector<HistoryRow> rows;
};
// Points at RunBlockHistory's local state while the dialog runs. HistoryProc tests it for null
// before it calls the helpers below, which use it unchecked.
OpenHistory* g_open = nullptr;

// Empty when the key does not open, which FirstUnseenEntry takes as nothing seen yet.
std::u16string StoredMark(const HistorySetup& setup) {
  h::RegistryKey key;
  std::u16string mark;
  if (h::RegistryKey::Open(h::RegistryRoot::kCurrentUser, setup.settingsKey, key) == 0) {
    key.GetString(kHistorySeenValue, mark);
  }
  return mark;
}

// Reads the rows and shows them in the same order, row i at list position i, because the unblock
// command uses the list position as an index into the rows.
void Fill(h::WindowHandle dialog) {
  OpenHistory& open = *g_open;
  h::WindowHandle list = h::GetDlgItem(dialog, open.setup->ids.list);
  h::SendMessage(list, h::kLvmDeleteAllItems);
  open.rows = ReadHistoryRows(open.log, *open.setup, StoredMark(*open.setup), kHistoryRows);
  for (size_t i = 0; i < open.rows.size(); ++i) {
    const HistoryRow& row = open.rows[i];
    const int at = h::ListViewInsertItem(list, static_cast<int>(i), row.when, static_cast<intptr_t>(i));
    if (at < 0) continue;
    h::ListViewSetItemText(list, at, 1, row.shown);
    h::ListViewSetItemText(list, at, 2, row.name);
  }
  SelectFirstRow(list);
}

// "Clear": what is shown now is seen; the log keeps it.
void MarkSeen(h::WindowHandle dialog) {
  OpenHistory& open = *g_open;
  const std::u16string mark = HistoryMark(open.log);
  h::RegistryKey key;
  // An empty mark, from an empty or unreadable log, is not stored, so an earlier one stays in
  // place.
  if (!mark.empty() && h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, open.setup->settingsKey, key) == 0) {
    key.SetString(kHistorySeenValue, mark);
  }
  // The rows go together with the list's items, so that the unblock command's range check turns
  // down a selection left from before.
  open.rows.clear();
  h::SendDlgItemMessage(dialog, open.setup->ids.list, h::kLvmDeleteAllItems, 0, 0);
}

bool Initialise(h::WindowHandle dialog) {
  OpenHistory& open = *g_open;
  const HistorySetup& setup = *open.setup;
  if (!StartDialog(dialog, setup.ids.bar, setup.instance, setup.table, setup.section, setup.texts.title.key,
                   setup.texts.title.def)) {
    return false;
  }
  h::WindowHandle list = h::GetDlgItem(dialog, setup.ids.list);
  h::SendMessage(list, h::kLvmSetExtendedStyle, 0, h::kLvsExFullRowSelect);
  h::Rect client;
  h::GetClientRect(dialog, &client);
  h::MoveWindow(list, 0, 0, client.Width(), client.Height());
  const int width = client.Width();
  const BuiltInText headers[] = {setup.texts.timeHeader, setup.texts.numberHeader, setup.texts.nameHeader};
  // The last column takes what the integer divisions leave, so the three always add up to the full
  // width: 176 gives 70, 52 and 54.
  const int widths[] = {width * 2 / 5, width * 3 / 10, width - width * 2 / 5 - width * 3 / 10};
  for (int i = 0; i < 3; ++i) {
    h::ListViewInsertColumn(list, i, Lookup(setup.table, setup.section, headers[i].key, headers[i].def), widths[i]);
  }
  // The log has to be bound before Fill, which reads its entries.
  if (!setup.logFolder.empty()) BindProductLog(open.log, setup.logFolder);
  Fill(dialog);
  h::SetFocus(list);
  return true;
}

// Returns 1 for a message it has dealt with and 0 to leave it to the default handling. Both the
// program's own done command and the standard OK and Cancel close the dialog.
intptr_t HistoryProc(h::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  if (g_open == nullptr) return 0;
  const HistoryIds& ids = g_open->setup->ids;
  switch (message) {
    case h::kWmInitDialog:
      Initialise(dialog);
      return 0;
    case h::kWmSize:
      if (wParam == h::kSizeMinimized) h::EndDialog(dialog, h::kIdCancel);
      return 1;
    case h::kWmActivate:
      if (h::LowWord(wParam) != h::kWaInactive) h::SetFocus(h::GetDlgItem(dialog, ids.list));
      return 0;
    case h::kWmCommand: {
      const int command = h::LowWord(wParam);
      if (command == ids.done || command == h::kIdOk || command == h::kIdCancel) {
        h::EndDialog(dialog, h::kIdOk);
      } else if (command == ids.clear) {
        MarkSeen(dialog);
      } else if (command == ids.unblock) {
        // The selection mark is -1 when no row was chosen, and the list may be empty, hence both
        // bounds are tested.
        const int row = static_cast<int>(h::SendDlgItemMessage(dialog, ids.list, h::kLvmGetSelectionMark, 0, 0));
        if (row >= 0 && static_cast<size_t>(row) < g_open->rows.size()) {
          // A copy, so that the row handed to the program stays valid even if the rows change
          // while it asks.
          const HistoryRow chosen = g_open->rows[static_cast<size_t>(row)];
          g_open->setup->unblock(dialog, chosen);
        }
        h::SetFocus(h::GetDlgItem(dialog, ids.list));
      } else {
        return 0;
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace

std::u16string HistoryMark(CLogBinding& log) {
  const int count = log.GetCount();
  LogEntry newest{};
  if (count <= 0 || log.Read(count - 1, &newest) != 1) return {};
  return MarkOf(count, newest);
}

// The mark's count also gives the index of the first entry after it. With a mark of 12 and 15
// entries now, entry 11 must still produce the same mark, and the result is 12, leaving 12 to 14
// unseen. If the log now has only 5 entries, or entry 11 differs, the result is 0 and everything
// is unseen.
int FirstUnseenEntry(CLogBinding& log, const std::u16string& mark) {
  int seen = 0;
  size_t at = 0;
  // Stopping once the value reaches 100000000 keeps it at 999999999 or less, which fits an int
  // however many digits the stored text has.
  for (; at < mark.size() && mark[at] >= u'0' && mark[at] <= u'9' && seen < 100000000; ++at) {
    seen = seen * 10 + (mark[at] - u'0');
  }
  if (at == 0 || at >= mark.size() || mark[at] != u'|' || seen <= 0 || seen > log.GetCount()) return 0;
  LogEntry entry{};
  if (log.Read(seen - 1, &entry) != 1 || MarkOf(seen, entry) != mark) return 0;
  return seen;
}

std::vector<HistoryRow> ReadHistoryRows(CLogBinding& log, const HistorySetup& setup, const std::u16string& mark,
                                        size_t limit) {
  std::vector<HistoryRow> rows;
  const int first = FirstUnseenEntry(log, mark);
  // The limit counts accepted rows only: entries that cannot be read or that belong to another
  // program are passed over without using it up.
  for (int index = log.GetCount() - 1; index >= first && rows.size() < limit; --index) {
    LogEntry entry{};
    if (log.Read(index, &entry) != 1) continue;
    HistoryRow row;
    if (!setup.read(setup.table, h::AnsiToWide(entry.event), row)) continue;
    row.index = index;
    row.when = h::AnsiToWide(entry.date) + u" " + ShownLogTime(entry.time);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The state lives on this stack frame, which works because DialogBox returns only after the dialog
// has closed. The setup is kept by pointer and must last as long.
void RunBlockHistory(h::WindowHandle owner, const HistorySetup& setup) {
  OpenHistory open;
  open.setup = &setup;
  OpenHistory* before = g_open;
  g_open = &open;
  h::DialogBox(setup.instance, setup.ids.dialog, owner, HistoryProc);
  // Puts back the earlier pointer rather than null, so an outer history would find its own state
  // again.
  g_open = before;
}
