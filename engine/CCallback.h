// The result sink of a scan.
#pragma once

struct ScanRecord;
struct ScanStats;

class CCallback {
 public:
  virtual ~CCallback() = default;
  // Called on the scan thread after every object, once the counters are updated and any
  // action has run; `stats` is the statistics the record refers to.
  virtual void OnScanned(const ScanRecord& record, const ScanStats& stats) = 0;
};
