// Fuzzes the reading of an update journal and the paths it names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "CUpdateJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CUpdateJournal journal(u"\\Program Files\\Tarvel\\Sentrix\\");
  if (journal.Parse(std::string_view(reinterpret_cast<const char*>(data), size))) {
    for (size_t i = 0; i < journal.Count(); ++i) {
      journal.Source(i);
      journal.Destination(i);
    }
  }
  return 0;
}
