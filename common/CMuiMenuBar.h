// A soft-key bar whose button texts and menus are relabelled from the language file.
//
// The bar's entry in the language file, under the bar's resource identifier, lists its
// buttons: decimal command identifiers, each followed by "," and the last one by "$"
// (a final "," works as well), for example "40038,40103$". Each listed button gets the
// text of its own identifier's entry, and its popup menu is relabelled.
#pragma once
#include "CMenuBar.h"
#include "ILanguage.h"
#include "LanguageTable.h"

// Sizes of the working buffers: the button list, one identifier text, a button's text.
constexpr size_t kMuiButtonListUnits = 100;
constexpr size_t kMuiButtonIdUnits = 16;
constexpr size_t kMuiButtonTextUnits = 32;

class CMuiMenuBar final : private ILanguage, public CMenuBar {
 public:
  // The bar object without a bar window; `table` is not owned and may be none.
  explicit CMuiMenuBar(LanguageTable* table) : m_pTable(table) {}

  // Asks the shell for the bar the description names; on success remembers it and
  // relabels it from `section`. The bar window, or none.
  handset::WindowHandle Create(handset::SoftKeyBarInfo* description, const char16_t* section);
  // Relabels the existing bar again; false when there is no bar.
  bool ApplyLanguage(const char16_t* section) override;

 private:
  LanguageTable* m_pTable;
  int m_nBarId = 0;
};

// The soft-key bar `barId` of the module `instance` on `owner` (with the bar's `flags`),
// relabelled from `section`; none when it cannot be created. Every program window and
// full-screen dialog makes its bar this way.
handset::WindowHandle CreateRelabelledBar(handset::WindowHandle owner, int barId, handset::ModuleHandle instance,
                                          LanguageTable* table, const char16_t* section, uint32_t flags = 0);
