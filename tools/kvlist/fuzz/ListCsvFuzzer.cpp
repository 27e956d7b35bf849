// Any bytes as CSV: the import never crashes, and what it accepts fits its fields and
// comes back the same through export and import.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ListCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CsvImport first = CsvToEntries(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first.errors.empty()) return 0;
  BlockList list;
  for (const BlockEntry& e : first.entries) {
    if (EntryName(e).size() > kMaxNameChars || EntryNumber(e).size() > kMaxNumberChars) std::abort();
    list.AppendEntry(e);
  }
  CsvImport again = CsvToEntries(ListToCsv(list));
  if (!again.errors.empty() || again.entries.size() != first.entries.size()) std::abort();
  for (size_t i = 0; i < again.entries.size(); ++i) {
    if (EntryName(again.entries[i]) != EntryName(first.entries[i]) ||
        EntryNumber(again.entries[i]) != EntryNumber(first.entries[i]))
      std::abort();
  }
  return 0;
}
