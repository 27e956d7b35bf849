// The upgrade program's state and its text lookups.
#include "UpgradeApp.h"

CUpgradeApp& CUpgradeApp::Get() {
  static CUpgradeApp* app = new CUpgradeApp();  // lives to the process's end, with the worker
  return *app;
}

bool CUpgradeApp::LoadTexts() {
  std::unique_ptr<LanguageTable> loaded = LoadLanguageFile(programFolder, kUpgradeSection);
  const bool ok = loaded != nullptr;
  handset::CriticalSectionLock hold(tableLock);
  table = std::move(loaded);
  return ok;
}

std::u16string CUpgradeApp::Text(const char16_t* key, const char16_t* def) {
  handset::CriticalSectionLock hold(tableLock);
  return Lookup(table.get(), kUpgradeSection, key, def);
}
