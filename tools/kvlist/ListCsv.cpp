// CSV reading and writing of the name-and-number list, on the packaged libcsv.
#include "ListCsv.h"

#include <csv.h>

#include <map>

#include "handset/Text.h"

namespace {

struct ParseState {
  std::vector<std::string> fields;
  size_t line = 1;         // the line being fed
  size_t recordLine = 0;   // the line the current record began on
  size_t records = 0;
  std::map<std::u16string, size_t> numbers;  // each accepted number and its line
  CsvImport* out = nullptr;
};

// A cell a spreadsheet would run as a formula starts with one of these.
bool FormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// Whether the text is apostrophes and then a formula's first character: export puts one
// apostrophe before such a text, and import takes one off.
bool ApostrophesThenFormula(std::string_view text) {
  size_t at = text.find_first_not_of('\'');
  return at != std::string_view::npos && FormulaStart(text[at]);
}

// What the number field of the list editor takes: digits, "*", "#" and "+".
bool NumberCharacters(std::u16string_view number) {
  for (char16_t c : number) {
    if (!(c >= u'0' && c <= u'9') && c != u'*' && c != u'#' && c != u'+') return false;
  }
  return true;
}

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the sequence length: 0xE5 >> 4 is 0xE, so 3 bytes. Zero marks
    // a byte that cannot lead.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length check comes before the following bytes are read. Leads C0 and C1 could only
    // encode values that fit one byte.
    if (n == 0 || i + n > s.size() || (n == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    if (n == 3) {
      auto c1 = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;  // overlong, surrogate
    }
    if (n == 4) {
      auto c1 = static_cast<unsigned char>(s[i + 1]);
      // F0 followed by less than 90 is overlong; F4 90 would begin U+110000, past the last code
      // point.
      if ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90)) return false;
    }
    i += n;
  }
  return true;
}

void OnField(void* data, size_t size, void* state) {
  auto* s = static_cast<ParseState*>(state);
  if (s->fields.empty()) s->recordLine = s->recordLine ? s->recordLine : s->line;
  s->fields.emplace_back(static_cast<const char*>(data), size);
}

std::string Where(size_t line) { return "line " + std::to_string(line) + ": "; }

void OnRecord(int, void* state) {
  auto* s = static_cast<ParseState*>(state);
  std::vector<std::string> fields = std::move(s->fields);
  s->fields.clear();
  const size_t line = s->recordLine ? s->recordLine : s->line;
  s->recordLine = 0;
  const bool first = s->records++ == 0;
  if (first && fields.size() == 2 && fields[0] == "name" && fields[1] == "number") return;
  if (fields.size() != 2) {
    s->out->errors.push_back(Where(line) + "a record has two fields, name and number; this one has " +
                             std::to_string(fields.size()));
    return;
  }
  for (std::string& f : fields) {
    if (!ValidUtf8(f)) {
      s->out->errors.push_back(Where(line) + "the text is not UTF-8");
      return;
    }
    if (f.find('\0') != std::string::npos) {
      s->out->errors.push_back(Where(line) + "the text holds a zero character");
      return;
    }
    // A character that a terminal would not show as itself (a control character, a
    // direction mark) is one that no list editor lets in.
    if (handset::TerminalText(handset::Utf8ToUtf16(f)) != f) {
      s->out->errors.push_back(Where(line) + "the text holds a control character");
      return;
    }
    if (!f.empty() && f.front() == '\'' && ApostrophesThenFormula(f)) f.erase(0, 1);
  }
  std::u16string name = handset::Utf8ToUtf16(fields[0]);
  std::u16string number = handset::Utf8ToUtf16(fields[1]);
  // The list editor's rules for a new entry.
  if (name.empty() || number.empty()) {
    s->out->errors.push_back(Where(line) + "a name and a number are both needed");
    return;
  }
  if (name.size() > kMaxNameChars) {
    s->out->errors.push_back(Where(line) + "the name has " + std::to_string(name.size()) + " characters; at most " +
                             std::to_string(kMaxNameChars) + " fit");
    return;
  }
  if (number.size() > kMaxNumberChars) {
    s->out->errors.push_back(Where(line) + "the number has " + std::to_string(number.size()) +
                             " characters; at most " + std::to_string(kMaxNumberChars) + " fit");
    return;
  }
  if (!NumberCharacters(number)) {
    s->out->errors.push_back(Where(line) + "a number holds only digits, \"*\", \"#\" and \"+\"");
    return;
  }
  if (ValidateNumber(number) == kNumberInvalid) {
    s->out->errors.push_back(Where(line) +
                             "a number range ends with one \"*\", with 2 to 6 digits (iMinCount to iMaxCount) "
                             "before it");
    return;
  }
  auto [earlier, added] = s->numbers.emplace(number, line);
  if (!added) {
    s->out->errors.push_back(Where(line) + "the number is already on line " + std::to_string(earlier->second));
    return;
  }
  s->out->entries.push_back(MakeBlockEntry(name, number));
}

// One cell: shown as a terminal shows it (no control character goes out raw), an
// apostrophe before what a spreadsheet would take for a formula, in quotes.
std::string Quote(std::u16string_view text) {
  std::string utf8 = handset::TerminalText(text);
  if (ApostrophesThenFormula(utf8)) utf8.insert(utf8.begin(), '\'');
  std::string out(utf8.size() * 2 + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), utf8.data(), utf8.size()));
  return out;
}

}  // namespace

std::string ListToCsv(const BlockList& list) {
  std::string csv = "name,number\n";
  for (const BlockEntry& e : list.Entries()) csv += Quote(EntryName(e)) + "," + Quote(EntryNumber(e)) + "\n";
  return csv;
}

CsvImport CsvToEntries(std::string_view csv) {
  CsvImport result;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
    result.errors.push_back("line 1: the CSV reader could not start");
    return result;
  }
  ParseState state;
  state.out = &result;
  // A byte-order mark, as some editors begin a UTF-8 file with, is no part of the text.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (csv.substr(0, kByteOrderMark.size()) == kByteOrderMark) csv.remove_prefix(kByteOrderMark.size());
  // Fed line by line, so that a refusal names the line its record begins on.
  size_t start = 0;
  while (start < csv.size()) {
    size_t end = csv.find('\n', start);
    end = end == std::string_view::npos ? csv.size() : end + 1;
    std::string_view piece = csv.substr(start, end - start);
    if (csv_parse(&parser, piece.data(), piece.size(), OnField, OnRecord, &state) != piece.size()) {
      result.errors.push_back(Where(state.line) + csv_strerror(csv_error(&parser)));
      csv_free(&parser);
      return result;
    }
    state.line += piece.back() == '\n' ? 1 : 0;
    start = end;
  }
  if (csv_fini(&parser, OnField, OnRecord, &state) != 0) {
    result.errors.push_back(Where(state.line) + csv_strerror(csv_error(&parser)));
  }
  csv_free(&parser);
  return result;
}
