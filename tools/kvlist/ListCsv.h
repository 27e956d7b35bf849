// A name-and-number list as CSV text: two fields a record, UTF-8, the first record may
// be the header "name,number".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "BlockList.h"

// The entries as CSV, header first; fields are quoted when they need it.
std::string ListToCsv(const BlockList& list);

struct CsvImport {
  std::vector<BlockEntry> entries;
  // One line per refused record, "line N: why"; the import is refused when not empty.
  std::vector<std::string> errors;
};
// Reads CSV text into entries, refusing every record that is not two fields, is not UTF-8,
// holds a zero character, or has a name over 23 or a number over 19 characters.
CsvImport CsvToEntries(std::string_view csv);
