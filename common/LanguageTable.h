// The loaded section of the language file "muilng.dat" and the lookup of its texts.
//
// The file is UTF-16LE text, read unit by unit without looking for a byte-order mark:
//   [section]            a header: any line holding both "[" and "]"
//   key=value ; comment  an entry of the section above it
// Each program keeps only the lines of its own section. Lookups compare the header and
// the key without regard to letter case, but the header line is compared whole, so a
// header with anything besides the bracketed name is never found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace handset {
class Stream;
}

// Kinds of a stored line.
constexpr uint16_t kLanguageLineUnset = 0;
constexpr uint16_t kLanguageLineHeader = 1;
constexpr uint16_t kLanguageLineEntry = 2;  // holds an "=" somewhere
constexpr uint16_t kLanguageLineOther = 3;

// Units of the buffer that every successful lookup copies its value into.
constexpr size_t kLanguageResultUnits = 256;

// One stored line of the section. Lines and their texts are laid out one after the other
// in large blocks that the table owns, not allocated one by one, so a section of many
// short lines takes little more memory than the file.
struct LanguageLine {
  uint16_t kind = kLanguageLineUnset;
  char16_t* text = nullptr;  // the line without its trailing tab, line-feed, return units
  LanguageLine* previous = nullptr;
  LanguageLine* next = nullptr;
};

class LanguageTable {
 public:
  LanguageTable();
  ~LanguageTable();
  LanguageTable(const LanguageTable&) = delete;
  LanguageTable& operator=(const LanguageTable&) = delete;

  // Empties the table, then keeps the header and lines of every occurrence of `section`
  // (matched exactly, letter case included). True also when the section is absent;
  // false when the file cannot be opened or memory runs out (the table is then empty).
  bool Load(const char16_t* path, const char16_t* section);
  // Frees every stored line.
  void Empty();

  const LanguageLine* FirstLine() const { return m_first; }
  const LanguageLine* LastLine() const { return m_last; }

 private:
  friend const char16_t* Lookup(LanguageTable* table, const char16_t* section,
                                const char16_t* key, const char16_t* def);
  bool Append(uint16_t kind, const char16_t* text, size_t length);
  // `bytes` from the current block (8-byte aligned), or a new block; null without memory.
  void* Take(size_t bytes);

  struct Block;
  Block* m_blocks = nullptr;  // the newest block first
  size_t m_blockUsed = 0;     // bytes of the newest block handed out
  LanguageLine* m_first = nullptr;
  LanguageLine* m_last = nullptr;
  char16_t m_result[kLanguageResultUnits] = {};
  std::unique_ptr<handset::Stream> m_file;  // open only while Load reads it
};

// The section `section` of the language file "muilng.dat" in `folder` (a program folder,
// ending with its separator); none when the file cannot be loaded.
std::unique_ptr<LanguageTable> LoadLanguageFile(const std::u16string& folder, const char16_t* section);

// The text of `key` in `section`, or `def` itself when the table, the section header or
// the key is missing (or any argument is none). A found text lives in the table's one
// result buffer and stays valid only until the next successful lookup on that table, so
// a caller that needs two texts at once copies the first.
const char16_t* Lookup(LanguageTable* table, const char16_t* section, const char16_t* key,
                       const char16_t* def);
