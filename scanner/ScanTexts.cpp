// Result texts, detection log lines and the scan summary.
#include "ScanTexts.h"

#include "CQuarantine.h"
#include "KillAction.h"
#include "LanguageFormat.h"
#include "ScanRecord.h"
#include "ScannerTexts.h"

#include <iterator>

namespace {

// Indexed by result code.
constexpr ScannerText kResultTexts[] = {
    u"IDS_IGNORE", u"IDS_CLEANS", u"IDS_DELETES", u"IDS_QUARANS", u"IDS_CLEANF", u"IDS_DELETEF", u"IDS_QUARANF",
};

}  // namespace

std::u16string ResultText(const CScannerTexts& texts, int32_t result) {
  // The check keeps the index inside kResultTexts, whose seven entries stand in the order of codes
  // 0 to 6.
  if (result < 0 || result >= static_cast<int32_t>(std::size(kResultTexts))) return {};
  return texts.Get(kResultTexts[result]);
}

std::u16string DetectionLogText(std::u16string_view virusName, std::u16string_view path,
                                std::u16string_view resultText) {
  std::u16string text(virusName);
  text += u',';
  text += path;
  text += u',';
  text += resultText;
  return text;
}

std::u16string ArchiveSkipLogText(const CScannerTexts& texts, std::u16string_view path, const ArchiveSkipEntry& skip) {
  // The assertion below ties the number of texts to kDamaged, which must stay the last reason. It
  // does not check the order, so a new reason needs its text at the same position.
  static constexpr ScannerText kSkipTexts[] = {
      u"IDS_ARCSKIP_SIZE",  u"IDS_ARCSKIP_MEMBERSIZE", u"IDS_ARCSKIP_MEMBERS", u"IDS_ARCSKIP_DEPTH",
      u"IDS_ARCSKIP_RATIO", u"IDS_ARCSKIP_ENCRYPTED",  u"IDS_ARCSKIP_DAMAGED",
  };
  // Indexed by ArchiveSkip.
  static_assert(std::size(kSkipTexts) == static_cast<size_t>(ArchiveSkip::kDamaged) + 1);
  std::u16string text = texts.Get(kSkipTexts[static_cast<size_t>(skip.reason)]);
  text += u',';
  text += path;
  text += u',';
  // With an empty chain the line ends in the comma, so it still has its three parts.
  text += MemberChainText(skip.chain);
  return text;
}

std::u16string QuarantineLogText(const CScannerTexts& texts, ScannerText text, std::u16string_view path) {
  std::u16string line = texts.Get(text);
  line += u',';
  line += path;
  return line;
}

std::vector<std::u16string> QuarantineLogTexts(const CScannerTexts& texts, const ScanRecord& record) {
  std::vector<std::u16string> lines;
  const QuarantineOutcome* outcome = record.quarantine;
  if (outcome == nullptr) return lines;
  // The dropped entries come first, each with its own original path; the last line is about the
  // record's file.
  for (const QuarantineEntry& dropped : outcome->dropped) {
    lines.push_back(QuarantineLogText(texts, u"IDS_QLOG_DROPPED", dropped.record.originalPath));
  }
  // Indexed by QuarantineNote.
  static constexpr ScannerText kNotes[] = {u"IDS_QLOG_TAKEN", u"IDS_QLOG_TOOLARGE", u"IDS_QLOG_NOROOM",
                                           u"IDS_QLOG_FAILED"};
  // Tells NoteOf whether the file was in fact cleaned or deleted; any other result code counts as
  // not removed.
  const bool removed = record.result == KillAction::kCleanSucceeded || record.result == KillAction::kDeleteSucceeded;
  lines.push_back(QuarantineLogText(texts, kNotes[static_cast<size_t>(NoteOf(*outcome, removed))], record.path));
  return lines;
}

std::u16string SummaryText(const CScannerTexts& texts, int32_t scanned, int32_t found) {
  constexpr ScannerText kSummary = u"IDS_SCANRESULT";
  // Counts of one: the text of that form, else the usual one.
  constexpr ScannerText kForms[] = {u"IDS_SCANRESULT_1V", u"IDS_SCANRESULT_1F", u"IDS_SCANRESULT_1F1V"};
  std::u16string format = texts.Get(kSummary);
  // Adds 2 for one file scanned and 1 for one virus found, and kForms is read at form - 1. One
  // file and three viruses give 2, the 1F text; one of each gives 3, the 1F1V text.
  const int form = (scanned == 1 ? 2 : 0) + (found == 1 ? 1 : 0);
  // GetOr is given the usual text to fall back on, so a language file without the special form
  // still gets its own summary.
  if (form > 0) format = texts.GetOr(kForms[form - 1], format);
  char16_t buffer[kSummaryRoom];
  // The room passed along bounds the text to the buffer, terminator included.
  FormatLanguageText(buffer, kSummaryRoom, format.c_str(), kSummary.Default(), {scanned, found});
  return buffer;
}

std::u16string DatabaseFailureText(const CScannerTexts& texts) {
  return texts.Get(u"IDS_DBLOAD_FAIL");
}

std::u16string HashDatabaseDamagedText(const CScannerTexts& texts) {
  return texts.Get(u"IDS_HASHDB_DAMAGED");
}
