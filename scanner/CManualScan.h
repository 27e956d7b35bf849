// One manual scan: its job, context and counters, run on a scan thread of the scanner's own
// so that a scan whose signature files do not load tells its owner so.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanStats.h"

class CCallback;
class IChosenItems;

namespace handset {
class Thread;
}

class CManualScan {
 public:
  // Thread messages posted to the owner's thread when the scan thread ends: the job's
  // finish notification, or the signature files did not load (nothing was scanned).
  static constexpr uint32_t kFinishedMessage = ScanJob::kFinishedMessage;  // 50003
  static constexpr uint32_t kDatabaseFailedMessage = 50005;

  // The sink and the chosen items (none: the whole store) are not owned.
  CManualScan(CCallback* sink, IChosenItems* chosen, std::u16string databaseFolder,
              handset::ThreadId owner);
  ~CManualScan();  // waits for the scan thread
  CManualScan(const CManualScan&) = delete;
  CManualScan& operator=(const CManualScan&) = delete;

  // Creates the scan thread, then waits 100 ms; false when it cannot be created.
  bool Start();
  void Pause() { m_job.Pause(); }
  void Resume() { m_job.Resume(); }
  void Stop() { m_job.Stop(); }
  // Set by a stop request and once the scan has finished.
  bool IsStopped() const { return m_job.IsStopped(); }
  bool IsPaused() const { return m_job.IsPaused(); }
  // True once the thread has ended because the signature files did not load.
  bool DatabaseFailed() const { return m_databaseFailed.load(); }
  // True once the scan runs without its hash signatures because their file is damaged.
  bool HashDatabaseDamaged() const { return m_hashDamaged.load(); }
  // kWaitObject0 when no scan thread runs any more.
  uint32_t WaitForThread(uint32_t milliseconds);
  bool ThreadEnded() { return WaitForThread(0) == handset::kWaitObject0; }

  ScanContext& Context() { return m_context; }
  const ScanStats& Stats() const { return m_stats; }

 private:
  static uint32_t ThreadMain(void* scan);
  uint32_t Run();

  ScanJob m_job;
  ScanContext m_context;
  ScanStats m_stats;
  IChosenItems* m_chosen;
  std::u16string m_folder;
  handset::ThreadId m_owner;
  std::atomic<bool> m_databaseFailed{false};
  std::atomic<bool> m_hashDamaged{false};
  std::unique_ptr<handset::Thread> m_thread;
};
