// The history the call-blocking and SMS filter managers share: what the service or the
// inbox's rule client blocked, read from the suite's event log, newest first, with the
// date and time, the number (or sender) and the name of the list entry that matched.
// "Clear" marks what is shown as seen, so the list starts empty while the log keeps every
// entry; "Unblock" hands the selected row to the program, which asks before it changes
// its list.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "BuiltInText.h"
#include "CLogBinding.h"
#include "LanguageTable.h"
#include "handset/Program.h"
#include "handset/Window.h"

struct HistoryRow {
  int index = -1;          // the entry's position in the log, 0 the oldest
  std::u16string when;     // "date time", as the log viewer shows them
  std::u16string number;   // the number or sender; empty for a caller without a number
  std::u16string name;     // the matching list entry's name
  std::u16string shown;    // what the number column shows
};

// One program's resources and commands for the history dialog.
struct HistoryIds {
  int dialog;
  int bar;
  int list;
  int done;
  int unblock;
  int clear;
};

// The history's texts, from the program's table.
struct HistoryTexts {
  BuiltInText title;
  BuiltInText timeHeader;
  BuiltInText numberHeader;
  BuiltInText nameHeader;
};

struct HistorySetup {
  HistoryIds ids;
  HistoryTexts texts;
  handset::ModuleHandle instance;
  LanguageTable* table;
  const char16_t* section;
  // The product folder (ending in "\"), with the log library and the log.
  std::u16string logFolder;
  // The program's key below HKEY_CURRENT_USER, which keeps what "Clear" saw ("HistorySeen").
  const char16_t* settingsKey;
  // Fills the number, name and shown number of a row from an event text; false for a text
  // that is none of the program's.
  bool (*read)(LanguageTable* table, std::u16string_view event, HistoryRow& row);
  // Unblocks the row's number after asking; the history's dialog is the owner.
  void (*unblock)(handset::WindowHandle dialog, const HistoryRow& row);
};

// The rows are at most this many, the newest.
constexpr size_t kHistoryRows = 200;

// The value that keeps what "Clear" saw.
inline constexpr const char16_t* kHistorySeenValue = u"HistorySeen";

// The rows of the log's entries that `read` knows and that come after the mark, newest
// first, at most `limit`.
std::vector<HistoryRow> ReadHistoryRows(CLogBinding& log, const HistorySetup& setup, const std::u16string& mark,
                                        size_t limit);
// The mark of a log whose every entry is seen: its count and its newest entry's texts, so
// that a log cleared (or emptied and written again) since is seen anew; empty for an empty
// or unreadable log.
std::u16string HistoryMark(CLogBinding& log);
// The index of the first entry after the mark: 0 when the mark names no entry of this log.
int FirstUnseenEntry(CLogBinding& log, const std::u16string& mark);

// Runs the history dialog until it is closed.
void RunBlockHistory(handset::WindowHandle owner, const HistorySetup& setup);
