// Finds the traps of a language file that make a translator's text silently not show.
#include "LanguageLint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "CLanguageLineReader.h"
#include "LanguageCatalogue.h"
#include "LanguageFormat.h"
#include "handset/Text.h"

namespace {

using handset::ToUpper;
using handset::Utf16ToUtf8;

// Reads the file once, line by line, filing entries under their section headers and warning at
// once about lines that are malformed in themselves. A second pass goes through the gathered
// sections and compares names, keys and conversions with the suite's catalogue, and a last one
// reports suite sections that are absent or out of reach. All passes append to one list, which is
// sorted by line at the end. The reading must be complete before the rest, since repeated headers
// and missing texts show only then.
constexpr size_t kMaxSectionName = 31;
constexpr size_t kMaxKey = 127;

std::string Q(std::u16string_view s) {
  std::string quoted = "\"";
  quoted += Utf16ToUtf8(s);
  quoted += '"';
  return quoted;
}

// No list and an empty list mean different things: without a list the text holds a conversion that
// is not supported, while an empty one belongs to a text with no conversions. The kinds "s" and
// "d" come out as "%s %d".
std::string Kinds(const std::optional<std::vector<std::u16string>>& kinds) {
  if (!kinds) return "a conversion the suite never formats";
  if (kinds->empty()) return "none";
  std::string out;
  for (const auto& k : *kinds) out += (out.empty() ? "%" : " %") + Utf16ToUtf8(k);
  return out;
}

struct Entry {
  uint32_t line;
  std::u16string key;
  std::u16string value;
};

// One header line and what stands under it. A name can have several, and all are kept because a
// lookup finds only the first clean one.
struct Occurrence {
  uint32_t line;
  bool clean;  // the header line is exactly "[name]"
  std::vector<Entry> entries;
};

// Returns the suite's own spelling, or null when no section matches. `exact` is written only on a
// match, so the caller must initialise it.
const char16_t* SuiteSectionFor(std::u16string_view name, bool* exact) {
  for (const char16_t* s : SuiteLanguageSections()) {
    if (name == s) {
      *exact = true;
      return s;
    }
    if (handset::EqualsNoCase(name, s)) {
      *exact = false;
      return s;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<LintWarning> LintLanguageFile(handset::Stream& stream) {
  std::vector<LintWarning> out;
  auto warn = [&](uint32_t line, std::string message) { out.push_back({line, std::move(message)}); };

  std::vector<std::u16string> order;  // section names in order of first appearance
  std::map<std::u16string, std::vector<Occurrence>> sections;
  // Null while entries have no section to go to: before the first header, and after a line that
  // ends a section without naming a new one.
  Occurrence* current = nullptr;
  CLanguageLineReader reader(stream);
  LanguageFileLine read;
  bool first = true;
  uint32_t cutLine = 0;
  while (reader.Next(read)) {
    const std::u16string& text = read.text;
    const bool wasFirst = first;
    first = false;
    if (read.continuation && !text.empty() && cutLine != 0)
      warn(cutLine, "the line is longer than 254 units: from unit 255 on it is read as a line "
                    "of its own (" + Q(text.substr(0, 20)) + "...)");
    // Remembered for the next piece, which is the one that holds the split-off text the warning
    // quotes.
    cutLine = read.cut ? read.lineNumber : 0;
    if (read.hadZeroUnit)
      warn(read.lineNumber, "the line holds a zero unit: the rest of the line is dropped");
    if (text.empty()) continue;
    const size_t open = text.find(u'[');
    const size_t close = text.find(u']');
    if (open != std::u16string::npos && close != std::u16string::npos) {
      const size_t equals = text.find(u'=');
      // An "=" before the "[" marks a value such as "IDS_TDI=see [note]"; in "[a=b]" it comes
      // after, and the line stays a header named "a=b".
      if (equals != std::u16string::npos && equals < open) {
        warn(read.lineNumber, "the entry holds \"[\" and \"]\", so it is taken for a section "
                              "header and ends the section: " + Q(text));
      } else if (close < open) {
        warn(read.lineNumber, "the header's \"]\" comes before its \"[\": it names no section and "
                              "ends the one above");
      }
      // Both faults leave no section open, so entries below are warned about until the next
      // header. Leaving here also keeps `close - open - 1` from wrapping below zero.
      if (close < open || (equals != std::u16string::npos && equals < open)) {
        current = nullptr;
        continue;
      }
      const std::u16string name = text.substr(open + 1, close - open - 1);
      const bool clean = text == u"[" + name + u"]";
      if (!clean) {
        if (wasFirst && text[0] == 0xFEFF)
          warn(read.lineNumber, "the file begins with a byte-order mark, which belongs to the "
                                "first header line: section " + Q(name) + " can never be found");
        else
          warn(read.lineNumber, "the header line holds more than " + Q(u"[" + name + u"]") +
                                    ": section " + Q(name) + " can never be found");
      }
      if (name.size() > kMaxSectionName)
        warn(read.lineNumber, "the section name is longer than 31 characters");
      auto [it, added] = sections.try_emplace(name);
      if (added) order.push_back(name);
      it->second.push_back({read.lineNumber, clean, {}});
      // The push above may move the vector's elements, so the pointer is taken anew after it; map
      // nodes stay put when other names are added.
      current = &it->second.back();
      continue;
    }
    const size_t equals = text.find(u'=');
    if (open == 0 && close == std::u16string::npos) {
      warn(read.lineNumber, "the header has no \"]\": it names no section, and the entries after it "
                            "stay where they were");
      continue;
    }
    if (current == nullptr) {
      if (equals != std::u16string::npos && equals < text.find(u';'))
        warn(read.lineNumber, "the entry comes before any section header and is ignored");
      continue;
    }
    if (equals == std::u16string::npos) continue;
    // The comment is cut off before the split: "IDS_PID;=x" leaves "IDS_PID", which has no "=" any
    // more.
    const std::u16string entry = text.substr(0, text.find(u';'));
    const size_t split = entry.find(u'=');
    if (split == std::u16string::npos) {
      warn(read.lineNumber, "the only \"=\" is inside the comment, so the line is never found: " +
                                Q(text));
      continue;
    }
    if (split > kMaxKey) warn(read.lineNumber, "the key is longer than 127 characters");
    // Nothing is trimmed: "IDS_PROCESS = Name" gives the key "IDS_PROCESS " with its blank, and
    // the value " Name".
    current->entries.push_back({read.lineNumber, entry.substr(0, split), entry.substr(split + 1)});
  }

  for (const std::u16string& name : order) {
    const std::vector<Occurrence>& occurrences = sections[name];
    bool exact = false;
    const char16_t* suite = SuiteSectionFor(name, &exact);
    if (suite == nullptr) {
      warn(occurrences[0].line, "section " + Q(name) + " is not a section of the suite");
    } else if (!exact) {
      warn(occurrences[0].line, "section " + Q(name) + " differs from the suite's " + Q(suite) +
                                    " in letter case; sections are loaded by their exact name");
    }
    // A lookup finds the first header that is exactly "[name]" and stops at the next one.
    const Occurrence* found = nullptr;
    for (const Occurrence& o : occurrences) {
      // Unclean headers before the first clean one have had their warning already; after it every
      // header counts as a repeat, clean or not.
      if (found == nullptr && o.clean) {
        found = &o;
      } else if (found != nullptr) {
        warn(o.line, "section " + Q(name) + " appears again (first at line " +
                         std::to_string(found->line) + "): the entries here are never found");
      }
    }
    if (found == nullptr || suite == nullptr || !exact) continue;

    // Keys in upper case with their first line. Each goes in before its value is judged, so a key
    // with mismatched conversions is not reported as missing as well.
    std::map<std::u16string, uint32_t> seen;
    for (const Entry& e : found->entries) {
      const std::u16string upper = ToUpper(e.key);
      if (auto [it, added] = seen.try_emplace(upper, e.line); !added) {
        warn(e.line, "key " + Q(e.key) + " is given again (first at line " +
                         std::to_string(it->second) + "): this one is ignored");
        continue;
      }
      const LanguageText* known = FindSuiteLanguageText(suite, e.key.c_str());
      if (known == nullptr) {
        std::string hint;
        if (!e.key.empty() && (e.key.back() == u' ' || e.key.front() == u' '))
          hint = " (blanks around \"=\" belong to the key)";
        warn(e.line, "key " + Q(e.key) + " is not used by " + Q(suite) + hint);
        continue;
      }
      if (known->kind == LanguageTextKind::kText && !SameConversions(e.value.c_str(), known->def)) {
        warn(e.line, "the value's conversions (" + Kinds(ConversionsOf(e.value.c_str())) +
                         ") differ from the built-in text's (" + Kinds(ConversionsOf(known->def)) +
                         "): the built-in text is shown instead");
      }
      if (known->kind != LanguageTextKind::kText && e.value == u"Default")
        warn(e.line, "the value \"Default\" counts as no entry for a label");
    }
    for (const LanguageText& t : SuiteLanguageTexts()) {
      if (std::u16string_view(t.section) != suite || t.kind == LanguageTextKind::kButtonList ||
          *t.def == 0)
        continue;
      if (!seen.contains(ToUpper(t.key)))
        warn(found->line, "section " + Q(name) + " has no text for " + Q(t.key) + " (built-in: " +
                              Q(t.def) + ")");
    }
  }
  for (const char16_t* s : SuiteLanguageSections()) {
    // The map keeps exact spellings, so a file with only "[KivCE]" still lacks "kivce".
    const auto it = sections.find(s);
    if (it == sections.end())
      warn(0, "section " + Q(s) + " is missing: that program shows its built-in texts");
    else if (std::none_of(it->second.begin(), it->second.end(),
                          [](const Occurrence& o) { return o.clean; }))
      warn(it->second[0].line, "section " + Q(s) + " has no header a lookup can find");
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const LintWarning& a, const LintWarning& b) { return a.line < b.line; });
  return out;
}
