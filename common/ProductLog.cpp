// Entries of the suite's event log written by the programs beside the scanner.
#include "ProductLog.h"

#include "CLogBinding.h"
#include "LanguageTable.h"
#include "ProductKey.h"
#include "handset/Text.h"

namespace {
// Writes log entries without keeping state between calls: a write binds the library through a
// local CLogBinding, reads the size limit anew and converts the text. The overloads build on one
// another. The section form finds the folder and composes the words, then passes both to the
// folder form, which does the writing.
constexpr size_t kLogTextRoom = 256;  // 255 bytes and the terminator
}  // namespace

int32_t LogLimitOfSetting(std::optional<uint32_t> logSize) {
  // A stored 1 gives 102400, while 3 lies past the table and gives 51200.
  if (logSize && *logSize < std::size(kLogSizeLimits)) return kLogSizeLimits[*logSize];
  return kLogSizeLimits[0];
}

std::string ToLogText(std::u16string_view text) {
  char buffer[kLogTextRoom];
  handset::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}

bool BindProductLog(CLogBinding& log, const std::u16string& productFolder) {
  if (!log.Load(productFolder + u"KvLog.dll")) return false;
  const std::u16string path = productFolder + u"KVS.Log";
  // The result tells that the library loaded; it says nothing about how Open went.
  log.Open(path.c_str());
  return true;
}

bool WriteProductLog(const std::u16string& productFolder, std::u16string_view text) {
  CLogBinding log;
  if (!BindProductLog(log, productFolder)) return false;
  const int32_t limit = LogLimitOfSetting(ReadSetting(kScannerSettingsKey, u"LogSize"));
  return log.WriteBelow(limit, ToLogText(text).c_str()) == 1;
}

bool WriteProductLog(std::u16string_view text) {
  std::u16string folder;
  return ProductFolder(folder) && WriteProductLog(folder, text);
}

bool WriteProductLog(const char16_t* section, const std::function<std::u16string(LanguageTable*)>& text) {
  std::u16string folder;
  if (!ProductFolder(folder)) return false;
  LanguageTable texts;
  const std::u16string path = folder + u"MUILNG.DAT";
  // The table lives in this call's frame, so `text` must not keep the pointer.
  LanguageTable* table = texts.Load(path.c_str(), section) ? &texts : nullptr;
  return WriteProductLog(folder, text(table));
}
