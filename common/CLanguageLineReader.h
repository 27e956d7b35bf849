// Reads a language file as the suite does: UTF-16LE units, at most 254 units per read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "handset/FileStore.h"

// The longest piece of a physical line that one read takes, line feed included; the rest
// of a longer line comes back from the next read as a line of its own.
constexpr size_t kLanguageLineUnits = 254;

// One read of the language file.
struct LanguageFileLine {
  // The text read, cut at a zero unit, without trailing tab, line feed and carriage return.
  std::u16string text;
  // Physical line (1-based) on which this read began.
  uint32_t lineNumber = 0;
  // The read ended after 254 units without a line feed, so the physical line goes on.
  bool cut = false;
  // This read continues a physical line that the previous read cut.
  bool continuation = false;
  // The read held a zero unit; what followed it on the line was dropped.
  bool hadZeroUnit = false;
};

class CLanguageLineReader {
 public:
  explicit CLanguageLineReader(handset::Stream& stream) : m_stream(stream) {}

  // Reads the next line, empty lines included; false at the end of the file. A lone odd
  // byte at the end of the file is not a unit and is dropped.
  bool Next(LanguageFileLine& line);

 private:
  handset::Stream& m_stream;
  uint32_t m_lineNumber = 1;
  bool m_previousCut = false;
};
