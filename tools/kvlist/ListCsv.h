// A name-and-number list as CSV text: two fields a record, UTF-8, the first record may
// be the header "name,number".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "BlockList.h"

// The entries as CSV, header first, every field quoted. A text is written as a terminal
// shows it (control characters escaped), and a text that a spreadsheet would run as a
// formula (beginning "=", "+", "-" or "@", after any apostrophes) gets one apostrophe
// before it.
std::string ListToCsv(const BlockList& list);

struct CsvImport {
  std::vector<BlockEntry> entries;
  // One line per refused record, "line N: why"; the import is refused when not empty.
  std::vector<std::string> errors;
};
// Reads CSV text (a leading byte-order mark passed over) into entries, with the list
// editor's rules: every record is refused that is not two fields, is not UTF-8, holds a
// zero or a control character, has an empty name or number, a name over 23 or a number
// over 19 characters, a number with other than digits, "*", "#" and "+", a number range
// the editor refuses (a lone "*", "13*9"), or a number of an earlier record. A field that
// is apostrophes and then "=", "+", "-" or "@" loses one apostrophe (export's quoting).
CsvImport CsvToEntries(std::string_view csv);
