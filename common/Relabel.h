// Relabelling of a dialog's controls and of a menu's items from the language file, by
// their decimal identifiers.
//
// Both pass the text "Default" as the lookup's default and treat a result equal to
// "Default" as no entry, so a value that is literally "Default" counts as absent.
#pragma once
#include "LanguageTable.h"
#include "handset/Menu.h"
#include "handset/Window.h"

// The default that marks "no entry" in the relabelling lookups.
inline constexpr char16_t kRelabelDefault[] = u"Default";
// Menus are counted up to this many items.
constexpr int kRelabelMaxMenuItems = 256;

// Sets the text of each direct child of `dialog` whose identifier has an entry in
// `section`. The dialog's own title is left alone.
void RelabelDialog(handset::WindowHandle dialog, const char16_t* section, LanguageTable* table);

// Replaces each item of `menu` whose command identifier has an entry by an item with the
// same identifier and the looked-up text, at the same position.
void RelabelMenu(handset::MenuHandle menu, const char16_t* section, LanguageTable* table);

// True when a relabelling lookup found an entry (the result is not "Default").
bool IsRelabelEntry(const char16_t* result);
