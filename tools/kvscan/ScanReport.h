// What kvscan reports of a scan, in walk order: paths it could not scan on standard error,
// finds and archive skips on standard output, the counts, and the closing summary. The text
// and the JSON report differ only in how they write a line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "KvscanOptions.h"
#include "ScanResult.h"

// The figures of the closing summary besides the counts.
struct ScanSummary {
  size_t knownViruses = 0;    // sampled and hash signatures
  size_t hashSignatures = 0;
  double loadSeconds = 0;     // the databases' load
  double seconds = 0;         // the whole run
};

class ScanReport {
 public:
  explicit ScanReport(const KvscanOptions& options) : m_options(options) {}
  virtual ~ScanReport() = default;

  // Reports one result and counts it.
  void Add(const ScanResult& r);
  // Counts an error reported elsewhere (a damaged hash file, a root that cannot be read).
  void AddError() { ++m_errors; }
  virtual void Summary(const ScanSummary& summary) = 0;

  int32_t Scanned() const { return m_scanned; }
  int32_t Infected() const { return m_infected; }
  int32_t Errors() const { return m_errors; }
  int32_t ArchiveSkips() const { return m_archiveSkips; }

 protected:
  // A special file skipped (reported with --verbose only).
  virtual void Special(const ScanResult& r) = 0;
  // One skip inside an archive, and the count of those past the listed ones.
  virtual void Skipped(const ScanResult& r, const ArchiveSkipEntry& skip) = 0;
  virtual void SkippedUnlisted(const ScanResult& r, unsigned more) = 0;
  virtual void Found(const ScanResult& r) = 0;

  const KvscanOptions& m_options;
  int32_t m_scanned = 0;
  int32_t m_infected = 0;
  int32_t m_errors = 0;
  int32_t m_archiveSkips = 0;
};

// The report the options ask for: JSON lines with --json, text otherwise.
std::unique_ptr<ScanReport> MakeScanReport(const KvscanOptions& options);

// A path as the user reads it: "/" between names, control characters escaped.
std::string DisplayPath(std::u16string_view path);
