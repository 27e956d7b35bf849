// Screen updates and log entries of a manual scan.
#include "CScanSink.h"

#include "ArchiveReport.h"
#include "CKivCEApp.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ScanTexts.h"
#include "handset/Controls.h"
#include "handset/Debug.h"

// Shows the progress of a scan in the scan window and records its events in the log. Folder
// changes touch only the scanned count and the object line; scanned objects also update the found
// count and may add log entries and a detection row.
void CScanSink::OnFolder(std::u16string_view folder, const ScanStats& stats) {
  handset::SetDlgItemInt(m_window, ctl::kScanned, static_cast<unsigned>(stats.scanned.load()), true);
  handset::SetDlgItemText(m_window, ctl::kCurrentObject, folder);
}

void CScanSink::OnScanned(const ScanRecord& record, const ScanStats& stats) {
  handset::SetDlgItemInt(m_window, ctl::kScanned, static_cast<unsigned>(stats.scanned.load()), true);
  handset::SetDlgItemInt(m_window, ctl::kFound, static_cast<unsigned>(stats.found.load()), true);
  handset::SetDlgItemText(m_window, ctl::kCurrentObject, u"");
  handset::SetDlgItemText(m_window, ctl::kCurrentObject, record.path);
  handset::DebugOutput(std::u16string(record.path) + u"\n");
  // Comes before the infected test, so skipped archive entries are logged even when nothing was
  // detected in the archive.
  if (record.archive != nullptr) {
    for (const ArchiveSkipEntry& skip : record.archive->skips) {
      m_app.log.WriteLimited(ArchiveSkipLogText(m_app.texts, record.path, skip));
    }
  }
  if (!record.infected) return;

  std::u16string result = ResultText(m_app.texts, record.result);
  handset::WindowHandle list = handset::GetDlgItem(m_window, ctl::kDetections);
  // Row 0, so the newest detection is first.
  int row = handset::ListViewInsertItem(list, 0, record.virusName);
  // A negative row means the insertion failed; the columns are then left alone, but the detection
  // is still logged below.
  if (row >= 0) {
    handset::ListViewSetItemText(list, row, 1, record.path);
    handset::ListViewSetItemText(list, row, 2, result);
  }
  m_app.log.WriteLimited(DetectionLogText(record.virusName, record.path, result));
  for (const std::u16string& line : QuarantineLogTexts(m_app.texts, record)) m_app.log.WriteLimited(line);
}
