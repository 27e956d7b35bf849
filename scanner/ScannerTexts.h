// The scanner's texts: lookups in section "kivce" of the language file, safe for two threads
// (the scan thread looks texts up while the user-interface thread does too).
#pragma once
#include "SectionTexts.h"

inline constexpr const char16_t* kScannerSection = u"kivce";

class CScannerTexts : public CSectionTexts {
 public:
  CScannerTexts() : CSectionTexts(kScannerSection) {}
};
