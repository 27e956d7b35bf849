// The lines of kvscan's text report.
#include "TextReport.h"

#include <cstdio>

#include "handset/Text.h"

namespace {

// Turns the outcome code of a result into the sentence that Found prints after the path. A code
// outside the four cases gives an empty string rather than null, so it can be passed straight to a
// %s.
const char* OutcomeText(int32_t result) {
  switch (result) {
    case KillAction::kCleanSucceeded: return "Cleaned (removed).";
    case KillAction::kDeleteSucceeded: return "Removed.";
    case KillAction::kCleanFailed: return "Clean failed: the file could not be removed.";
    case KillAction::kDeleteFailed: return "Remove failed: the file could not be removed.";
    default: return "";
  }
}

}  // namespace

void TextReport::Special(const ScanResult& r) {
  std::printf("%s: not a regular file (FIFO, socket or device), skipped\n", DisplayPath(r.path).c_str());
}

void TextReport::Skipped(const ScanResult& r, const ArchiveSkipEntry& skip) {
  // An empty chain means the skip concerns the archive as a whole, so there is no member to name.
  if (skip.chain.empty()) {
    std::printf("%s: archive skipped (%s)\n", DisplayPath(r.path).c_str(), ArchiveSkipName(skip.reason));
  } else {
    // Member names come from the archive's own data, so they need the same escaping as a path
    // before they reach the terminal.
    std::string chain = DisplayPath(MemberChainText(skip.chain));
    std::printf("%s: %s: skipped in archive (%s)\n", DisplayPath(r.path).c_str(), chain.c_str(),
                ArchiveSkipName(skip.reason));
  }
}

// ScanReport::Add calls this when skipCount exceeds the listed entries: with 12 skips of which 10
// are listed, more is 2.
void TextReport::SkippedUnlisted(const ScanResult& r, unsigned more) {
  std::printf("%s: %u more skipped in archive\n", DisplayPath(r.path).c_str(), more);
}

void TextReport::Found(const ScanResult& r) {
  const std::string path = DisplayPath(r.path);
  std::printf("%s: %s FOUND\n", path.c_str(), handset::TerminalText(r.virusName).c_str());
  // A failed move or copy prints nothing here: ScanReport::Add writes its reason to standard error
  // once this method has returned.
  if (r.taken) {
    std::printf("%s: %s to '%s'\n", path.c_str(), m_options.moveTo.empty() ? "copied" : "moved",
                DisplayPath(r.takenTo).c_str());
  }
  if (m_options.action != KillAction::kIgnore) std::printf("%s: %s\n", path.c_str(), OutcomeText(r.outcome));
}

void TextReport::Summary(const ScanSummary& s) {
  std::printf("\n----------- SCAN SUMMARY -----------\n");
  std::printf("Known viruses: %zu\n", s.knownViruses);
  std::printf("Scanned files: %d\n", m_scanned);
  std::printf("Infected files: %d\n", m_infected);
  // Errors and archive skips get a line only when there were some, so a run without them has a
  // shorter block.
  if (m_errors > 0) std::printf("Total errors: %d\n", m_errors);
  if (m_archiveSkips > 0) std::printf("Skipped in archives: %d\n", m_archiveSkips);
  std::printf("Time: %.3f sec\n", s.seconds);
}
