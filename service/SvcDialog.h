// The service's dialog SvcDialog: hidden at start, the target of the file changes and of
// the tray icon's messages, shown for a card scan with its counters and result list.
#pragma once
#include <cstdint>

#include "handset/Window.h"

struct ScanRecord;
struct ScanStats;

// Resource and control identifiers of the dialog.
constexpr int kSvcDialogId = 102;
constexpr int kTrayMenuId = 106;
constexpr int kSvcBarId = 112;
constexpr int kDoneLabelString = 111;
constexpr int kFilesLabel = 1003;
constexpr int kFilesCount = 1004;
constexpr int kVirusesLabel = 1005;
constexpr int kVirusesCount = 1006;
constexpr int kStatusLine = 1007;
constexpr int kResultList = 1008;
// Commands of the dialog, its soft key and the tray menu.
constexpr int kSoftKeyCommand = 40009;
constexpr int kAlertOkCommand = 10;
constexpr int kAlertCloseCommand = 11;
constexpr int kStartScannerCommand = 40004;
constexpr int kStartUpgradeCommand = 40018;
constexpr int kStartSmsCommand = 40019;
constexpr int kStartTaskViewCommand = 40020;
constexpr int kStartCallCommand = 40022;
constexpr int kRealTimeScanCommand = 40005;
constexpr int kCardScanCommand = 40013;

// Creates the hidden dialog (its window is Module().dialog); false when it cannot be made.
bool CreateSvcDialog();
// Destroys the dialog window (stopping a card scan first); nothing when there is none.
void DestroySvcDialog();
bool HasSvcDialog();

// The dialog procedure (for the tests, which drive it directly).
intptr_t SvcDialogProc(handset::WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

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
