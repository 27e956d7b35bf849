// Finds the traps of a language file that make a translator's text silently not show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "handset/FileStore.h"

struct LintWarning {
  uint32_t line;  // physical line, 0 for the file as a whole
  std::string message;  // UTF-8
};

// Reads the whole language file from `stream` and checks it against the suite's texts.
std::vector<LintWarning> LintLanguageFile(handset::Stream& stream);
