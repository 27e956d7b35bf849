// Loading and looking up a program's section of the language file under a lock.
#include "SectionTexts.h"

bool CSectionTexts::Load(const std::u16string& programFolder) {
  std::unique_ptr<LanguageTable> table = LoadLanguageFile(programFolder, m_section);
  bool loaded = table != nullptr;
  Adopt(std::move(table));
  return loaded;
}

void CSectionTexts::Adopt(std::unique_ptr<LanguageTable> table) {
  handset::CriticalSectionLock hold(m_lock);
  m_table = std::move(table);
}

void CSectionTexts::Drop() {
  Adopt(nullptr);
}

std::u16string CSectionTexts::Get(const char16_t* key, const char16_t* def) const {
  handset::CriticalSectionLock hold(m_lock);
  return Lookup(m_table.get(), m_section, key, def);
}
