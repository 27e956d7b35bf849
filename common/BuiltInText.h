// A program's built-in texts, declared once in a table of the program: each entry's key in
// the program's section of the language file and the text shown when the file has none.
//
// Call sites name an entry by its key through the table's TextOf, which is checked while
// compiling: a key the table lacks does not build, so every text a program shows is in its
// table, and the language file's check (kvlang) sees every table.
#pragma once
#include <span>

// How a key is used.
enum class LanguageTextKind {
  // Looked up with this default by the program's code; formatted texts keep its
  // conversions.
  kText,
  // A control's, menu item's or soft key's built-in text, replaced by its identifier.
  kLabel,
  // The button list of a soft-key bar ("40038,40103$"), under the bar's identifier.
  kButtonList,
};

inline constexpr LanguageTextKind kLabelKind = LanguageTextKind::kLabel;
inline constexpr LanguageTextKind kButtonListKind = LanguageTextKind::kButtonList;

struct BuiltInText {
  const char16_t* key;
  const char16_t* def;  // empty for a label whose built-in text is a resource of its own
  LanguageTextKind kind = LanguageTextKind::kText;
};

namespace builtin_text {

consteval bool SameKey(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

consteval bool IsDecimalOf(const char16_t* key, int id) {
  char16_t digits[12] = {};
  int n = 0;
  unsigned value = id < 0 ? 0u - static_cast<unsigned>(id) : static_cast<unsigned>(id);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (id < 0 && *key++ != u'-') return false;
  while (n > 0) {
    if (*key++ != digits[--n]) return false;
  }
  return *key == 0;
}

// Reached only while compiling, where calling it is no constant expression, so the
// compiler's message names it: the key looked up is not in the program's table.
inline const BuiltInText& KeyIsNotInTheTextTable() {
  static const BuiltInText none{u"", u""};
  return none;
}

}  // namespace builtin_text

// The entry of `key` in `table`; a key the table lacks does not compile.
consteval const BuiltInText& FindBuiltInText(std::span<const BuiltInText> table, const char16_t* key) {
  for (const BuiltInText& t : table) {
    if (builtin_text::SameKey(t.key, key)) return t;
  }
  return builtin_text::KeyIsNotInTheTextTable();
}

// The built-in text of the control, menu item or soft key with identifier `id` in `table`;
// an identifier without a label entry does not compile.
consteval const char16_t* FindBuiltInLabel(std::span<const BuiltInText> table, int id) {
  for (const BuiltInText& t : table) {
    if (t.kind != LanguageTextKind::kButtonList && builtin_text::IsDecimalOf(t.key, id) && *t.def != 0) return t.def;
  }
  return builtin_text::KeyIsNotInTheTextTable().def;
}

// An entry of the program's table `Table`, named by its key where it is used:
//   std::u16string Text(ScannerText text) const;   app.Text(u"IDS_SCANRESULT")
template <const auto& Table>
class TextOf {
 public:
  consteval TextOf(const char16_t* key) : m_text(&FindBuiltInText(Table, key)) {}

  constexpr const BuiltInText& Entry() const { return *m_text; }
  constexpr const char16_t* Key() const { return m_text->key; }
  constexpr const char16_t* Default() const { return m_text->def; }
  // For the parts several programs share, which take the entry from the program's table.
  constexpr operator const BuiltInText&() const { return *m_text; }

 private:
  const BuiltInText* m_text;
};

// A section of the language file and the texts a program (or a part several programs
// share) looks up in it.
struct BuiltInTextSection {
  const char16_t* section;
  std::span<const BuiltInText> texts;
};
