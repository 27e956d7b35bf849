// Relabelling of dialogs and menus through the language file.
#include "Relabel.h"

#include "handset/Text.h"

namespace {

// The decimal key of an identifier, as "%d" writes it.
void FormatKey(int id, char16_t (&key)[16]) { handset::StrCopy(key, 16, handset::ToDecimal(id)); }

}  // namespace

bool IsRelabelEntry(const char16_t* result) {
  if (result == nullptr) return false;
  return std::u16string_view(result) != std::u16string_view(kRelabelDefault);
}

void RelabelDialog(handset::WindowHandle dialog, const char16_t* section, LanguageTable* table) {
  for (handset::WindowHandle child = handset::GetWindow(dialog, handset::kGwChild); child != nullptr;
       child = handset::GetWindow(child, handset::kGwHwndNext)) {
    char16_t key[16];
    FormatKey(handset::GetDlgCtrlID(child), key);
    const char16_t* text = Lookup(table, section, key, kRelabelDefault);
    if (IsRelabelEntry(text)) handset::SetWindowText(child, text);
  }
}

void RelabelMenu(handset::MenuHandle menu, const char16_t* section, LanguageTable* table) {
  int count = 0;
  while (count < kRelabelMaxMenuItems &&
         handset::GetMenuItemInfo(menu, static_cast<uint32_t>(count), handset::kMfByPosition, nullptr))
    ++count;
  for (int position = 0; position < count; ++position) {
    handset::MenuItemInfo item;
    if (!handset::GetMenuItemInfo(menu, static_cast<uint32_t>(position), handset::kMfByPosition, &item)) continue;
    if (item.flags & handset::kMfSeparator) continue;
    char16_t key[16];
    FormatKey(item.id, key);
    const char16_t* text = Lookup(table, section, key, kRelabelDefault);
    if (!IsRelabelEntry(text)) continue;
    // The handset cannot rename an item: the first item with this identifier is removed
    // and a new one with the text is inserted in its place.
    for (int at = 0; at < count; ++at) {
      handset::MenuItemInfo candidate;
      if (!handset::GetMenuItemInfo(menu, static_cast<uint32_t>(at), handset::kMfByPosition, &candidate)) break;
      if ((candidate.flags & handset::kMfSeparator) || candidate.id != item.id) continue;
      handset::RemoveMenu(menu, static_cast<uint32_t>(at), handset::kMfByPosition);
      // A popup item keeps its popup; only its text changes.
      if (candidate.popup != nullptr) {
        handset::InsertMenu(menu, static_cast<uint32_t>(at), handset::kMfByPosition | handset::kMfPopup,
                            reinterpret_cast<uintptr_t>(candidate.popup), text);
      } else {
        handset::InsertMenu(menu, static_cast<uint32_t>(at), handset::kMfByPosition | handset::kMfString,
                            static_cast<uintptr_t>(candidate.id), text);
      }
      break;
    }
  }
}
