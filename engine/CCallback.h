// The result sink of a scan.
#pragma once
#include <string_view>

struct ScanRecord;
struct ScanStats;

class CCallback {
 public:
  virtual ~CCallback() = default;
  // Called on the scan thread after every object, once the counters are updated and any
  // action has run; `stats` is the statistics the record refers to.
  virtual void OnScanned(const ScanRecord& record, const ScanStats& stats) = 0;
  // Called on the scan thread when the walk enters a folder below the one it began with,
  // before the folder's files, so a long walk can show where it is also while it scans
  // nothing (files left out by the filter, folders without files).
  virtual void OnFolder(std::u16string_view folder, const ScanStats& stats) {}
};
