// The service's result sinks, what they show and what they log.
#include "ScanSinks.h"

#include <random>

#include "AlertText.h"
#include "ArchiveReport.h"
#include "CQuarantine.h"
#include "CShellNotify.h"
#include "CTrayIcon.h"
#include "KillAction.h"
#include "KivSvcIds.h"
#include "LanguageFormat.h"
#include "ProductLog.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "ServiceModule.h"
#include "handset/Controls.h"
#include "handset/Debug.h"
#include "handset/Menu.h"
#include "handset/Shell.h"
#include "handset/Text.h"

namespace h = handset;

// The dialog is updated for each record; the two log calls decide for themselves whether the
// record leaves a line.
void CCardScanCallback::OnScanned(const ScanRecord& record, const ScanStats& stats) {
  UpdateCardScan(record, stats);
  h::DebugOutput(std::u16string(record.path) + u"\n");
  LogScanRecord(u"IDS_LOG_CARD", record);
  LogQuarantine(u"IDS_LOG_CARD", record);
}

void CCardScanCallback::OnFolder(std::u16string_view folder, const ScanStats&) {
  SetControlText(Module().statusControl, std::u16string(folder));
}

// Logging is not tied to the infected check, because LogScanRecord also reports what was left out
// of an archive in which nothing was found.
void CFileMonCallback::OnScanned(const ScanRecord& record, const ScanStats&) {
  if (record.infected) ShowDetection(record);
  LogScanRecord(u"IDS_LOG_MONITOR", record);
  LogQuarantine(u"IDS_LOG_MONITOR", record);
}

namespace {

// The looked-up format is held in a local so that its c_str() stays valid during the call. The
// built-in text goes along as the second format. With the built-in card text, a body "a,b,c" takes
// the place of the %s after the source's name.
void LogText(KivSvcText source, const std::u16string& body) {
  const std::u16string format = ServiceText(source);
  WriteProductLog(FormatLanguageText(format.c_str(), source.Default(), {body}));
}

// Builds "why,path,members". The reason is used as an index without a range check; the
// static_assert ties only the table's length to the last enumerator, so the order of the texts has
// to follow ArchiveSkip by hand.
std::u16string SkipText(const std::u16string& path, const ArchiveSkipEntry& skip) {
  static constexpr KivSvcText kSkipTexts[] = {
      u"IDS_ARCSKIP_SIZE",  u"IDS_ARCSKIP_MEMBERSIZE", u"IDS_ARCSKIP_MEMBERS", u"IDS_ARCSKIP_DEPTH",
      u"IDS_ARCSKIP_RATIO", u"IDS_ARCSKIP_ENCRYPTED",  u"IDS_ARCSKIP_DAMAGED",
  };
  // Indexed by ArchiveSkip.
  static_assert(std::size(kSkipTexts) == static_cast<size_t>(ArchiveSkip::kDamaged) + 1);
  std::u16string text = ServiceText(kSkipTexts[static_cast<size_t>(skip.reason)]);
  text += u',';
  text += path;
  text += u',';
  text += MemberChainText(skip.chain);
  return text;
}

}  // namespace

// Skips come first, one line for each, whether or not the record is infected; the detection line
// follows only for an infected one.
void LogScanRecord(KivSvcText source, const ScanRecord& record) {
  const std::u16string path(record.path);
  if (record.archive != nullptr) {
    for (const ArchiveSkipEntry& skip : record.archive->skips) LogText(source, SkipText(path, skip));
  }
  if (!record.infected) return;
  std::u16string detection(record.virusName);
  detection += u',';
  detection += path;
  detection += u',';
  detection += ResultText(record.result);
  LogText(source, detection);
}

// A stopped scan gets two lines: the notice that it was stopped, then the summary with the counts
// reached so far.
void LogCardScanEnd(bool stopped, const std::u16string& summary) {
  if (stopped) WriteProductLog(ServiceText(u"IDS_LOG_CARDSTOPPED"));
  LogText(u"IDS_LOG_CARD", summary);
}

std::u16string CardSummaryText(int32_t scanned, int32_t found, bool hashDamaged) {
  constexpr KivSvcText kSummary = u"IDS_SCANRESULT";
  // Counts of one: the text of that form, else the usual one.
  constexpr KivSvcText kForms[] = {u"IDS_SCANRESULT_1V", u"IDS_SCANRESULT_1F", u"IDS_SCANRESULT_1F1V"};
  std::u16string format = ServiceText(kSummary);
  // Bit 2 stands for one file and bit 1 for one virus. 1 file and 0 viruses give 2, so kForms[1],
  // the 1F text; 5 files and 1 virus give 1, so kForms[0]; 1 and 1 give 3, so kForms[2]. 0 keeps
  // the usual text, which is also the fallback when the language file lacks the special form.
  const int form = (scanned == 1 ? 2 : 0) + (found == 1 ? 1 : 0);
  if (form > 0) format = ServiceTextOr(kForms[form - 1], format);
  std::u16string text = FormatLanguageText(format.c_str(), kSummary.Default(), {scanned, found});
  // A card scan without its damaged hash signatures says so with its summary.
  if (hashDamaged) {
    text += u' ';
    text += ServiceText(u"IDS_HASHDB_DAMAGED");
  }
  return text;
}

// A null outcome means there is nothing to report. Otherwise the dropped entries are logged before
// the find itself, in the order in which room was made.
void LogQuarantine(KivSvcText source, const ScanRecord& record) {
  const QuarantineOutcome* outcome = record.quarantine;
  if (outcome == nullptr) return;
  auto line = [source](KivSvcText text, std::u16string_view path) {
    std::u16string body = ServiceText(text);
    body += u',';
    body += path;
    LogText(source, body);
  };
  for (const QuarantineEntry& dropped : outcome->dropped) line(u"IDS_QLOG_DROPPED", dropped.record.originalPath);
  // Indexed by QuarantineNote.
  static constexpr KivSvcText kNotes[] = {u"IDS_QLOG_TAKEN", u"IDS_QLOG_TOOLARGE", u"IDS_QLOG_NOROOM",
                                          u"IDS_QLOG_FAILED"};
  // NoteOf needs to know whether the file was cleaned or deleted, since the outcome alone does not
  // carry the result of the removal.
  const bool removed = record.result == KillAction::kCleanSucceeded || record.result == KillAction::kDeleteSucceeded;
  line(kNotes[static_cast<size_t>(NoteOf(*outcome, removed))], record.path);
}

// The pointer is valid only during the call. SendMessage returns after the control has handled the
// text, so a temporary string may be passed; a posted message would read freed memory.
void SetControlText(h::WindowHandle control, const std::u16string& text) {
  h::SendMessage(control, h::kWmSetText, 0, reinterpret_cast<intptr_t>(text.c_str()));
}

void SetSoftKeyLabel(const std::u16string& label) {
  ServiceModule& m = Module();
  if (m.menuBar == nullptr) return;
  // ButtonInfo takes a writable pointer, so the const label is copied. The size handed over counts
  // the closing zero: a label of 2 characters gives 3.
  std::u16string text = label;
  h::ButtonInfo info;
  info.mask = h::kTbifText;
  info.text = text.data();
  info.textMax = static_cast<int>(text.size() + 1);
  h::SendMessage(m.menuBar, h::kTbSetButtonInfo, kSoftKeyCommand, reinterpret_cast<intptr_t>(&info));
}

// The strings are locals that n only points to, so they have to live until Notify returns. The
// icon is loaded for this one bubble and destroyed here afterwards. The dialog is the sink, which
// brings the bubble's commands to OnCommand.
void ShowDetection(const ScanRecord& record) {
  ServiceModule& m = Module();
  std::u16string html = AlertText(record.path, record.virusName, ResultText(record.result));
  std::u16string title = TitleText();
  static std::random_device random;
  h::ShellNotification n;
  n.id = random();
  n.priority = h::kShnpInform;
  n.duration = 0;
  n.icon = h::LoadIcon(m.instance, CTrayIcon::kBothOnIcon);
  n.flags = 0;
  n.sink = m.dialog;
  n.html = html.c_str();
  n.title = title.c_str();
  CShellNotify notify;
  notify.Notify(n);
  if (n.icon != nullptr) h::DestroyIcon(n.icon);
}

void ResetCardScan() {
  ServiceModule& m = Module();
  SetControlText(m.filesControl, u"0");
  SetControlText(m.virusesControl, u"0");
  SetControlText(m.statusControl, u"");
}

// Works together with OnSoftKey, which treats databaseFailed like an ended scan and hides the
// dialog without asking.
void ShowCardDatabaseFailure() {
  ServiceModule& m = Module();
  SetControlText(m.filesControl, u"0");
  SetControlText(m.virusesControl, u"0");
  SetControlText(m.statusControl, ServiceText(u"IDS_DBLOAD_FAIL"));
  SetSoftKeyLabel(ServiceText(u"IDS_EXIT"));
}

void UpdateCardScan(const ScanRecord& record, const ScanStats& stats) {
  ServiceModule& m = Module();
  // The two counters are loaded one after the other, not as one snapshot.
  SetControlText(m.filesControl, h::ToDecimal(stats.scanned.load()));
  SetControlText(m.virusesControl, h::ToDecimal(stats.found.load()));
  SetControlText(m.statusControl, u"");
  SetControlText(m.statusControl, record.path);
  if (record.infected) AddResultRow(m.listControl, 0, record);
}

// The columns follow the order in which OnInitDialog inserts them: virus name, path, result. The
// cells are filled through the index that the insertion returned, and a negative one means that no
// row was made.
void AddResultRow(h::WindowHandle list, int row, const ScanRecord& record) {
  int index = h::ListViewInsertItem(list, row, record.virusName);
  if (index < 0) return;
  h::ListViewSetItemText(list, index, 1, record.path);
  h::ListViewSetItemText(list, index, 2, ResultText(record.result));
}
