// Every text that the suite looks up in the language file, with its built-in default,
// gathered from the programs' tables of built-in texts.
#pragma once
#include <cstddef>
#include <span>

#include "BuiltInText.h"

struct LanguageText {
  const char16_t* section;
  const char16_t* key;
  const char16_t* def;  // empty for a label whose built-in text is a resource of its own
  LanguageTextKind kind;
};

// The sections of the suite, one per program: "kivce", "KivSVC", "callwarden",
// "smswarden", "upgrade", "tskvw".
std::span<const char16_t* const> SuiteLanguageSections();

// All texts of the suite, grouped by section.
std::span<const LanguageText> SuiteLanguageTexts();

// The entry of (section, key) as a lookup would match them (letter case ignored), or none.
const LanguageText* FindSuiteLanguageText(const char16_t* section, const char16_t* key);
