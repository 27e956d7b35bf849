// Reads a language file as the suite does: UTF-16LE units, at most 254 units per read.
#include "CLanguageLineReader.h"

bool CLanguageLineReader::Next(LanguageFileLine& line) {
  // The text keeps its capacity from line to line.
  line.text.clear();
  line.cut = line.continuation = line.hadZeroUnit = false;
  line.lineNumber = m_lineNumber;
  line.continuation = m_previousCut;
  size_t units = 0;
  bool sawLineFeed = false;
  bool zero = false;
  while (units < kLanguageLineUnits) {
    uint8_t bytes[2];
    if (m_stream.Read(bytes, 2, 1) != 1) break;
    char16_t unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
    ++units;
    if (unit == 0) zero = true;
    else if (!zero) line.text.push_back(unit);
    if (unit == u'\n') {
      sawLineFeed = true;
      break;
    }
  }
  if (units == 0) return false;
  line.hadZeroUnit = zero;
  line.cut = !sawLineFeed && units == kLanguageLineUnits;
  m_previousCut = line.cut;
  if (sawLineFeed) ++m_lineNumber;
  while (!line.text.empty()) {
    char16_t last = line.text.back();
    if (last != u'\t' && last != u'\n' && last != u'\r') break;
    line.text.pop_back();
  }
  return true;
}
