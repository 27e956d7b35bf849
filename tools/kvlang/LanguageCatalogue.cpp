// Every text that the suite looks up in the language file, gathered from the programs'
// tables, so that a text a program shows is never missing here.
#include "LanguageCatalogue.h"

#include <string_view>
#include <vector>

#include "callblock/CallWardenTextTable.h"
#include "callblock/ContactPickerTextTable.h"
#include "handset/Text.h"
#include "scanner/ScannerTextTable.h"
#include "service/ServiceTextTable.h"
#include "smsscreen/SmsWardenTextTable.h"
#include "taskview/TaskViewTextTable.h"
#include "upgrade/UpgradeTextTable.h"

namespace {

const char16_t* const kSections[] = {kScannerSection,   kServiceSection, kCallWardenSection,
                                     kSmsWardenSection, kUpgradeSection, kTaskViewSection};

// Each program's table under its section; the contact picker's texts belong to both
// programs that show it.
const BuiltInTextSection kTables[] = {
    {kScannerSection, kScannerTexts},
    {kServiceSection, kServiceTexts},
    {kCallWardenSection, kCallWardenTexts},
    {kCallWardenSection, kContactPickerTexts},
    {kSmsWardenSection, kSmsWardenTexts},
    {kSmsWardenSection, kContactPickerTexts},
    {kUpgradeSection, kUpgradeTexts},
    {kTaskViewSection, kTaskViewTexts},
};

const std::vector<LanguageText>& Texts() {
  static const std::vector<LanguageText> texts = [] {
    std::vector<LanguageText> all;
    for (const char16_t* section : kSections) {
      for (const BuiltInTextSection& table : kTables) {
        if (std::u16string_view(table.section) != section) continue;
        for (const BuiltInText& t : table.texts) all.push_back({section, t.key, t.def, t.kind});
      }
    }
    return all;
  }();
  return texts;
}

}  // namespace

std::span<const char16_t* const> SuiteLanguageSections() { return kSections; }

std::span<const LanguageText> SuiteLanguageTexts() { return Texts(); }

const LanguageText* FindSuiteLanguageText(const char16_t* section, const char16_t* key) {
  if (section == nullptr || key == nullptr) return nullptr;
  for (const LanguageText& t : Texts()) {
    if (handset::EqualsNoCase(t.section, section) && handset::EqualsNoCase(t.key, key)) return &t;
  }
  return nullptr;
}
