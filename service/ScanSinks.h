// The service's two result sinks and what they show: the card scan's, which fills the scan
// dialog (counters, status line, result rows, soft key), and the file monitor's, which
// shows a detection as a notification bubble; both write their finds into the event log.
#pragma once
#include <string>

#include "CCallback.h"
#include "ServiceTextTable.h"
#include "handset/Window.h"

class CCardScanCallback : public CCallback {
 public:
  // On the card-scan worker: counters, the current path and a result row in the dialog;
  // a detection and what an archive left out go into the event log.
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override;
  // On the card-scan worker: the status line names the folder the walk enters.
  void OnFolder(std::u16string_view folder, const ScanStats& stats) override;
};

class CFileMonCallback : public CCallback {
 public:
  // On the service thread: a detection shows the alert bubble; a detection and what an
  // archive left out go into the event log.
  void OnScanned(const ScanRecord& record, const ScanStats& stats) override;
};

// The event log's entries of a scan of the service: the source's text (KivSVC's
// "IDS_LOG_MONITOR" or "IDS_LOG_CARD") with a detection's "virus name,path,result" or an
// archive's skip "why,path,member > member", and the end of a card scan.
void LogScanRecord(KivSvcText source, const ScanRecord& record);
void LogCardScanEnd(bool stopped, const std::u16string& summary);
// The card scan's summary: the counters, and a word when the hash signatures were damaged.
std::u16string CardSummaryText(int32_t scanned, int32_t found, bool hashDamaged);

// The log lines of what the quarantine did with a find's file, when the removal step asked
// it, after the source's text as LogScanRecord writes them: each entry it removed to make
// room, then whether it took the file.
void LogQuarantine(KivSvcText source, const ScanRecord& record);
// A detection of the file monitor as a bubble: path, virus name, result.
void ShowDetection(const ScanRecord& record);
// Before a card scan: the counters at 0 and no status from the scan before.
void ResetCardScan();
// On the card-scan worker: counters, the current path, and a row on top for a detection.
void UpdateCardScan(const ScanRecord& record, const ScanStats& stats);
// On the card-scan worker that could not load the databases: the status line says so, as
// the scanner's does, and the soft key closes the dialog.
void ShowCardDatabaseFailure();
void AddResultRow(handset::WindowHandle list, int row, const ScanRecord& record);

// A control's text, sent, so that the worker's updates run on the thread that owns the
// control.
void SetControlText(handset::WindowHandle control, const std::u16string& text);
// The label of the dialog's soft key; nothing without the soft-key bar.
void SetSoftKeyLabel(const std::u16string& label);
