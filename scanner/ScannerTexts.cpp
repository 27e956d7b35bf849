// Loading and looking up the scanner's section of the language file.
#include "ScannerTexts.h"

// Reads the language file outside the lock, then swaps the table in under it, so lookups wait only
// for the swap. A failed load adopts null, so no earlier table survives it.
bool CScannerTexts::Load(const std::u16string& programFolder) {
  std::unique_ptr<LanguageTable> table = LoadLanguageFile(programFolder, kScannerSection);
  bool loaded = table != nullptr;
  Adopt(std::move(table));
  return loaded;
}

void CScannerTexts::Adopt(std::unique_ptr<LanguageTable> table) {
  handset::CriticalSectionLock hold(m_lock);
  m_table = std::move(table);
}

void CScannerTexts::Drop() {
  Adopt(nullptr);
}

std::u16string CScannerTexts::Get(const char16_t* key, const char16_t* def) const {
  handset::CriticalSectionLock hold(m_lock);
  return Lookup(m_table.get(), kScannerSection, key, def);
}
