// The service's two result sinks: the card scan's, which fills the scan dialog, and the
// file monitor's, which shows a detection as a notification bubble.
#pragma once
#include "CCallback.h"

class CCardScanCallback : public CCallback {
 public:
  // On the card-scan worker: counters, the current path and a result row in the dialog.
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override;
};

class CFileMonCallback : public CCallback {
 public:
  // On the service thread: a detection shows the alert bubble; anything else nothing.
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override;
};
