// The storage-card scan and its worker thread.
#include "CardScanJob.h"

#include "CQuarantine.h"
#include "KillAction.h"
#include "ScanContext.h"
#include "ScanSettings.h"
#include "ScanSinks.h"
#include "ServiceModule.h"
#include "handset/Messages.h"

namespace {

uint32_t CardScanWorker(void* argument) {
  auto* card = static_cast<CardScanJob*>(argument);
  ServiceModule& m = Module();
  m.cardStats.Clear();
  ReadCardContext(m.cardContext);
  card->job.SetContext(&m.cardContext);
  std::u16string folder;
  if (!ProductFolder(folder) || !card->job.LoadDatabases(folder)) {
    card->databaseFailed = true;
    ShowCardDatabaseFailure();
    return 1;
  }
  // What it cleans or deletes goes into the product folder's quarantine.
  m.cardQuarantine = std::make_unique<CQuarantine>(folder);
  m.cardContext.quarantine = m.cardQuarantine.get();
  card->job.WalkFolder(card->root);
  // Stopped before the walk's end: by the user, another card, or the dialog's end.
  const bool stopped = card->job.IsStopped();
  card->job.MarkFinished();
  LogCardScanEnd(stopped, CardSummaryText(m.cardStats.scanned.load(), m.cardStats.found.load(),
                                          card->job.HashState() == ScanJob::HashDatabase::kDamaged));
  handset::PostThreadMessage(m.runningThreadId.load(), kCardScanDoneMessage, 0, 0);
  return 0;
}

}  // namespace

void ReadCardContext(ScanContext& context) {
  ServiceModule& m = Module();
  uint32_t value = 0;
  if (ReadScannerSetting(u"FileType", value)) context.executablesOnly = value == 1 ? 1 : 0;
  if (ReadScannerSetting(u"KillType", value)) context.action = KillAction::FromKillType(static_cast<int32_t>(value));
  ReadArchiveSettings(context.archives);
  context.sink = &m.cardSink;
  context.stats = &m.cardStats;
}

CardScanJob::~CardScanJob() { StopAndWait(); }

void CardScanJob::StopAndWait() {
  if (!worker) return;
  job.Stop();
  worker->WaitServingSentMessages(handset::kInfinite);
}

bool StartCardScan(const char16_t* root) {
  ServiceModule& m = Module();
  if (!m.cardJob) m.cardJob.reset(new (std::nothrow) CardScanJob());
  CardScanJob* card = m.cardJob.get();
  if (card == nullptr || root == nullptr) return false;
  // One card scan at a time: a drive added during a scan replaces it.
  card->StopAndWait();
  size_t n = 0;
  for (; n + 1 < std::size(card->root) && root[n] != 0; ++n) card->root[n] = root[n];
  card->root[n] = 0;
  card->databaseFailed = false;
  card->worker = handset::Thread::Create(CardScanWorker, card);
  if (!card->worker) return false;
  handset::Sleep(100);
  return true;
}
