// The texts a manual scan shows and logs: result texts, detection lines, the summary.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ArchiveReport.h"
#include "ScannerTextTable.h"

class CScannerTexts;
struct ScanRecord;

// The log's texts for a scan's start and its stop by the user (UTF-16 here; written in the
// ANSI code page).
inline constexpr ScannerText kLogScanStart = u"IDS_LOG_SCANSTART";
inline constexpr ScannerText kLogScanStopped = u"IDS_LOG_SCANSTOPPED";

// The summary has room for 100 characters with its terminator.
constexpr size_t kSummaryRoom = 100;

// The result text of a KillAction result code (0 to 6); empty for any other code.
std::u16string ResultText(const CScannerTexts& texts, int32_t result);
// "virus name,path,result text".
std::u16string DetectionLogText(std::u16string_view virusName, std::u16string_view path,
                                std::u16string_view resultText);
// The log text of what a scan left out inside an archive: "why it was skipped,archive's
// path,member > member" (the last part empty when the archive itself was skipped).
std::u16string ArchiveSkipLogText(const CScannerTexts& texts, std::u16string_view path, const ArchiveSkipEntry& skip);
// A log line of the quarantine: "text,path".
std::u16string QuarantineLogText(const CScannerTexts& texts, ScannerText text, std::u16string_view path);
// The log lines of what the quarantine did with a detection's file: each entry it removed
// to make room, then whether it took the file, or why the file was deleted instead (or
// not removed at all). None when the removal step did not ask the quarantine.
std::vector<std::u16string> QuarantineLogTexts(const CScannerTexts& texts, const ScanRecord& record);
// "IDS_SCANRESULT" with the two counters; a translation whose conversions differ from
// the default's is not used.
std::u16string SummaryText(const CScannerTexts& texts, int32_t scanned, int32_t found);
// What the scan window shows when the signature files did not load.
std::u16string DatabaseFailureText(const CScannerTexts& texts);
// What the summary adds when the hash signature file was damaged and left out.
std::u16string HashDatabaseDamagedText(const CScannerTexts& texts);
