// The scanner's texts: lookups in section "kivce" of the language file, safe for two threads.
#pragma once
#include <memory>
#include <string>

#include "LanguageTable.h"
#include "handset/Thread.h"

inline constexpr const char16_t* kScannerSection = u"kivce";

// The language table has one shared result buffer, and the scan thread looks texts up
// while the user-interface thread does too, so every lookup copies its result under a
// lock of its own.
class CScannerTexts {
 public:
  CScannerTexts() = default;
  // Loads folder + "muilng.dat" with section "kivce"; without the file every lookup
  // gives its default. True when the file loaded.
  bool Load(const std::u16string& programFolder);
  // Takes a loaded table (or none).
  void Adopt(std::unique_ptr<LanguageTable> table);
  void Drop();

  std::u16string Get(const char16_t* key, const char16_t* def) const;
  // For the relabelling functions, which look up on the table themselves; use only on
  // the user-interface thread while holding Lock().
  LanguageTable* Table() const { return m_table.get(); }
  handset::CriticalSection& Lock() const { return m_lock; }

 private:
  std::unique_ptr<LanguageTable> m_table;
  mutable handset::CriticalSection m_lock;
};
