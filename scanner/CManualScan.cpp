// The scan thread of a manual scan.
#include "CManualScan.h"

#include "ScanSettings.h"
#include "handset/Messages.h"
#include "handset/Thread.h"

// Runs one scan on its own thread. Run loads the signature files, scans the running programs,
// walks the chosen items or the whole store, and then posts one message to the owner's thread. The
// context carries the sink and the counters to the job, so both must outlive the thread.
CManualScan::CManualScan(CCallback* sink, IChosenItems* chosen, std::u16string databaseFolder,
                         handset::ThreadId owner)
    : m_chosen(chosen), m_folder(std::move(databaseFolder)), m_owner(owner) {
  m_context.sink = sink;
  m_context.stats = &m_stats;
  m_job.SetContext(&m_context);
}

CManualScan::~CManualScan() {
  // Destroying the job under a running thread would pull its tables away.
  if (m_thread) m_thread->Wait(handset::kInfinite);
}

bool CManualScan::Start() {
  // The thread object is kept after its thread ends, so each CManualScan can be started only once.
  if (m_thread) return false;
  m_thread = handset::Thread::Create(&CManualScan::ThreadMain, this);
  if (!m_thread) return false;
  handset::Sleep(100);
  return true;
}

uint32_t CManualScan::WaitForThread(uint32_t milliseconds) {
  if (!m_thread) return handset::kWaitObject0;
  return m_thread->Wait(milliseconds);
}

uint32_t CManualScan::ThreadMain(void* scan) {
  return static_cast<CManualScan*>(scan)->Run();
}

uint32_t CManualScan::Run() {
  m_stats.Clear();
  FillScanContextFromSettings(m_context);
  if (!m_job.LoadDatabases(m_folder)) {
    // Set before the post, so the owner already reads true when the message arrives.
    m_databaseFailed = true;
    handset::PostThreadMessage(m_owner, kDatabaseFailedMessage, 0, 0);
    return 1;
  }
  m_hashDamaged = m_job.HashState() == ScanJob::HashDatabase::kDamaged;
  m_job.ScanRunningPrograms();
  if (m_chosen != nullptr) {
    m_job.WalkChosenItems(*m_chosen, m_chosen->Root());
  } else {
    m_job.WalkFolder(u"");
  }
  m_job.MarkFinished();
  handset::PostThreadMessage(m_owner, kFinishedMessage, 0, 0);
  return 0;
}
