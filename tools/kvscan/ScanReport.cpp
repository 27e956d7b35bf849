// The counting and the errors that kvscan's reports share.
#include "ScanReport.h"

#include <algorithm>
#include <cstdio>

#include "JsonReport.h"
#include "TextReport.h"
#include "handset/Errors.h"
#include "handset/Text.h"

std::string DisplayPath(std::u16string_view path) {
  std::u16string text(path);
  std::replace(text.begin(), text.end(), u'\\', u'/');
  return handset::TerminalText(text);
}

void ScanReport::Add(const ScanResult& r) {
  // Most files are clean and print nothing: their path is made readable only when needed.
  if (r.tooLong) {
    std::fprintf(stderr, "kvscan: %s: path too long (260 characters or more), skipped\n", DisplayPath(r.path).c_str());
    ++m_errors;
    return;
  }
  if (r.moved) {
    std::fprintf(stderr, "kvscan: %s: its folder was replaced during the scan, skipped\n", DisplayPath(r.path).c_str());
    ++m_errors;
    return;
  }
  if (r.unlisted != 0) {
    std::fprintf(stderr, "kvscan: %s: cannot list folder (%s), skipped\n", DisplayPath(r.path).c_str(),
                 handset::ErrorText(r.unlisted).c_str());
    ++m_errors;
    return;
  }
  if (r.special) {
    if (m_options.verbose) Special(r);
    return;
  }
  ++m_scanned;
  if (!r.opened) {
    std::fprintf(stderr, "kvscan: %s: cannot open file\n", DisplayPath(r.path).c_str());
    ++m_errors;
    return;
  }
  // What was skipped inside an archive: one line each, on standard output (a skip is no
  // error), with a line for those past the listed ones.
  m_archiveSkips += static_cast<int32_t>(r.skipCount);
  for (const ArchiveSkipEntry& skip : r.skips) Skipped(r, skip);
  if (r.skipCount > r.skips.size()) SkippedUnlisted(r, static_cast<unsigned>(r.skipCount - r.skips.size()));
  if (!r.infected) return;
  ++m_infected;
  Found(r);
  const bool destined = !m_options.moveTo.empty() || !m_options.copyTo.empty();
  if (destined && !r.taken) {
    std::fprintf(stderr, "kvscan: %s: cannot %s it to '%s' (%s)\n", DisplayPath(r.path).c_str(),
                 m_options.moveTo.empty() ? "copy" : "move",
                 DisplayPath(handset::Utf8ToUtf16(m_options.moveTo.empty() ? m_options.copyTo : m_options.moveTo)).c_str(),
                 handset::ErrorText(r.takeError).c_str());
    ++m_errors;
  }
}

std::unique_ptr<ScanReport> MakeScanReport(const KvscanOptions& options) {
  if (options.json) return std::make_unique<JsonReport>(options);
  return std::make_unique<TextReport>(options);
}
