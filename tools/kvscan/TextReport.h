// kvscan's report for people: "PATH: NAME FOUND" lines and the closing SCAN SUMMARY block.
#pragma once
#include "ScanReport.h"

class TextReport : public ScanReport {
 public:
  using ScanReport::ScanReport;
  void Summary(const ScanSummary& summary) override;

 protected:
  void Special(const ScanResult& r) override;
  void Skipped(const ScanResult& r, const ArchiveSkipEntry& skip) override;
  void SkippedUnlisted(const ScanResult& r, unsigned more) override;
  void Found(const ScanResult& r) override;
};
