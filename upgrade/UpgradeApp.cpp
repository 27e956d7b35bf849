// The upgrade program's state and its text lookups.
#include "UpgradeApp.h"

CUpgradeApp& CUpgradeApp::Get() {
  static CUpgradeApp* app = new CUpgradeApp();  // lives to the process's end, with the worker
  return *app;
}

bool CUpgradeApp::LoadTexts() {
  auto loaded = std::make_unique<LanguageTable>();
  std::u16string path = programFolder + u"muilng.dat";
  bool ok = loaded->Load(path.c_str(), kUpgradeSection);
  handset::CriticalSectionLock hold(tableLock);
  table = ok ? std::move(loaded) : nullptr;
  return ok;
}

std::u16string CUpgradeApp::Text(const char16_t* key, const char16_t* def) {
  handset::CriticalSectionLock hold(tableLock);
  return Lookup(table.get(), kUpgradeSection, key, def);
}
