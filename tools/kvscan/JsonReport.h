// kvscan's report for programs: one JSON object per line for each find, skip and special
// file reported, and one for the summary.
#pragma once
#include <string>
#include <string_view>

#include "ScanReport.h"

class JsonReport : public ScanReport {
 public:
  using ScanReport::ScanReport;
  void Summary(const ScanSummary& summary) override;

 protected:
  void Special(const ScanResult& r) override;
  void Skipped(const ScanResult& r, const ArchiveSkipEntry& skip) override;
  void SkippedUnlisted(const ScanResult& r, unsigned more) override;
  void Found(const ScanResult& r) override;
};

// A path as a JSON string literal, "/" between names. The literal is always valid UTF-8:
// a byte of a host name that is not UTF-8 is written as the escape of the lone surrogate
// that carries it (\udc80 to \udcff), which JSON readers that keep lone surrogates turn
// back into that byte; a backslash inside a host name is a plain backslash.
std::string JsonPath(std::u16string_view path);
