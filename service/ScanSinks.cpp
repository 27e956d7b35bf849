// The service's result sinks.
#include "ScanSinks.h"

#include "ScanRecord.h"
#include "SvcDialog.h"
#include "handset/Debug.h"

void CCardScanCallback::OnScanned(const ScanRecord& record, const ScanStats& stats) {
  UpdateCardScan(record, stats);
  handset::DebugOutput(std::u16string(record.path) + u"\n");
}

void CFileMonCallback::OnScanned(const ScanRecord& record, const ScanStats&) {
  if (record.infected) ShowDetection(record);
}
