// A program's section of the language file, looked up from more than one thread.
#pragma once
#include <memory>
#include <string>

#include "LanguageTable.h"
#include "handset/Thread.h"

// The language table has one shared result buffer, and a program's worker thread looks
// texts up while its user-interface thread does too, so every lookup copies its result
// under a lock of its own.
class CSectionTexts {
 public:
  explicit CSectionTexts(const char16_t* section) : m_section(section) {}
  // Loads folder + "muilng.dat" with the section; without the file every lookup gives its
  // default. True when the file loaded.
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
  const char16_t* m_section;
  std::unique_ptr<LanguageTable> m_table;
  mutable handset::CriticalSection m_lock;
};
