// The storage-card scan: one job, created at the first card and kept until the dialog is
// destroyed, walking the card's root on a worker thread.
#pragma once
#include <atomic>
#include <memory>

#include "ScanJob.h"
#include "handset/Thread.h"

struct ScanContext;

class CardScanJob {
 public:
  CardScanJob() = default;
  // Stops a running walk and waits for the worker, serving the messages its sink sends.
  ~CardScanJob();
  CardScanJob(const CardScanJob&) = delete;
  CardScanJob& operator=(const CardScanJob&) = delete;

  // Stops the walk and waits for the worker, running the calls its sink sends to the
  // calling thread's windows meanwhile, so a window thread never deadlocks here.
  void StopAndWait();

  char16_t root[256] = {};
  ScanJob job;
  std::unique_ptr<handset::Thread> worker;
  // Set by the worker when it could not load the databases: neither running nor finished.
  std::atomic<bool> databaseFailed{false};
};

// Starts the scan of the drive whose root is `root`; false when the job or its worker
// cannot be made or the path is none. A scan that still runs is stopped first.
bool StartCardScan(const char16_t* root);

// The card scan's context, read from the scanner's settings each time a scan is prepared:
// "FileType" and then "KillType" (a missing value keeps what the context had), the
// archive settings, and the card scan's sink and statistics.
void ReadCardContext(ScanContext& context);
