// Creation and relabelling of a soft-key bar through the language file.
#include "CMuiMenuBar.h"

#include <cstdlib>

#include "Relabel.h"
#include "handset/Text.h"

namespace {

void FormatKey(int id, char16_t (&key)[16]) {
  std::u16string text = handset::ToDecimal(id);
  handset::StrCopy(key, 16, text);
}

// The identifier text read as a decimal number, as the handset's text-to-integer does:
// leading blanks, an optional sign, then digits up to the first other character.
int ParseId(const char16_t* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  long long v = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    v = v * 10 + (*text - u'0');
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
  }
  return static_cast<int>(negative ? -v : v);
}

}  // namespace

handset::WindowHandle CMuiMenuBar::Create(handset::SoftKeyBarInfo* description, const char16_t* section) {
  if (description == nullptr || !handset::CreateSoftKeyBar(description)) return nullptr;
  m_hWnd = description->bar;
  m_nBarId = description->barId;
  // Through the virtual slot, as a later relabelling of the bar would go.
  static_cast<ILanguage*>(this)->ApplyLanguage(section);
  return m_hWnd;
}

handset::WindowHandle CreateRelabelledBar(handset::WindowHandle owner, int barId, handset::ModuleHandle instance,
                                          LanguageTable* table, const char16_t* section, uint32_t flags) {
  handset::SoftKeyBarInfo info;
  info.owner = owner;
  info.flags = flags;
  info.barId = barId;
  info.instance = instance;
  CMuiMenuBar bar(table);
  return bar.Create(&info, section);
}

bool CMuiMenuBar::ApplyLanguage(const char16_t* section) {
  if (m_hWnd == nullptr) return false;
  char16_t key[16];
  FormatKey(m_nBarId, key);
  const char16_t* list = Lookup(m_pTable, section, key, kRelabelDefault);
  if (!IsRelabelEntry(list)) return true;
  // Every lookup below reuses the table's one result buffer, so the list is copied first.
  char16_t work[kMuiButtonListUnits];
  handset::StrCopy(work, kMuiButtonListUnits, list);
  char16_t* rest = work;
  for (;;) {
    char16_t* separator = nullptr;
    for (char16_t* p = rest; *p; ++p) {
      if (*p == u',') {
        separator = p;
        break;
      }
    }
    if (separator == nullptr) {
      for (char16_t* p = rest; *p; ++p) {
        if (*p == u'$') {
          separator = p;
          break;
        }
      }
    }
    if (separator == nullptr) break;
    char16_t id[kMuiButtonIdUnits];
    handset::StrCopy(id, kMuiButtonIdUnits, std::u16string_view(rest, static_cast<size_t>(separator - rest)));
    const int command = ParseId(id);
    const char16_t* label = Lookup(m_pTable, section, id, kRelabelDefault);
    // A listed button without an entry of its own keeps its built-in text.
    if (IsRelabelEntry(label)) {
      char16_t text[kMuiButtonTextUnits];
      handset::StrCopy(text, kMuiButtonTextUnits, label);
      handset::ButtonInfo info;
      info.mask = handset::kTbifText;
      info.command = command;
      info.text = text;
      info.textMax = static_cast<int>(kMuiButtonTextUnits);
      SetButtonInfo(command, &info);
    }
    if (handset::MenuHandle menu = GetSubMenu(command)) RelabelMenu(menu, section, m_pTable);
    rest = separator + 1;
  }
  return true;
}
