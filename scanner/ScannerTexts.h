// The scanner's texts: lookups in section "kivce" of the language file, safe for two threads
// (the scan thread looks texts up while the user-interface thread does too).
#pragma once
#include <string>

#include "ScannerTextTable.h"
#include "SectionTexts.h"

class CScannerTexts : public CSectionTexts {
 public:
  CScannerTexts() : CSectionTexts(kScannerSection) {}
  std::u16string Get(ScannerText text) const { return CSectionTexts::Get(text.Key(), text.Default()); }
  // The file's text for `text`, or `otherwise` when the file has none (a text that stands
  // in for another: a file without it keeps showing that other one's translation).
  std::u16string GetOr(ScannerText text, const std::u16string& otherwise) const {
    return CSectionTexts::Get(text.Key(), otherwise.c_str());
  }
};
