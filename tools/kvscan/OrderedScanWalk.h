// kvscan's walk over the roots it is given, on one thread or several, with every result
// handed to the report in the order a walk on one thread meets it.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FindDestination.h"
#include "FolderWalk.h"
#include "HashDb.h"
#include "KvscanOptions.h"
#include "ObjectScanner.h"
#include "ScanReport.h"
#include "ScanResult.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"

// With several threads the walk itself is shared out: every folder is a task that lists
// its entries, and its files are scanned in chunks by whichever thread is free. The tasks
// form a tree in walk order, and the report follows that tree depth first, so it comes out
// in the same order as a walk on one thread.
class OrderedScanWalk : public IWalkSink {
 public:
  // With a destination (not owned) every find is moved or copied into it, and its folder is
  // not walked.
  OrderedScanWalk(const KvscanOptions& options, const SignatureDb& db, const VirusNameTable& names,
                  const HashDb* hashes, ScanReport& report, const FindDestination* destination = nullptr);
  ~OrderedScanWalk() override;

  // Scans the roots (files and folders), reporting every result in walk order.
  void Run(const std::vector<std::u16string>& roots);

  // The walk on one thread scans each file as it comes.
  void OnObject(std::u16string_view path) override;
  void OnTooLong(std::u16string_view path) override;
  void OnUnlisted(std::u16string_view path, uint32_t error) override;
  void OnSpecial(std::u16string_view path) override;
  bool OnFolder(std::u16string_view path, unsigned depth) override;

 private:
  struct Task;
  class FolderLister;

  void Fill(ObjectScanner& scanner, ScanResult& r);
  // One worker thread: takes tasks until none is left.
  void Work();
  // Reports, depth first, every result whose turn has come.
  void ReportReady();

  const KvscanOptions& m_options;
  const SignatureDb& m_db;
  const VirusNameTable& m_names;
  const HashDb* m_hashes;
  ScanReport& m_report;
  const FindDestination* m_destination;
  ObjectScanner m_inline;
  ScanResult m_current;  // the file being scanned by the walk on one thread
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::unique_ptr<Task> m_top;                 // the roots, in the order given
  std::vector<std::unique_ptr<Task>> m_tasks;  // every task, owned here
  std::deque<Task*> m_queue;                   // tasks waiting for a worker
  size_t m_pending = 0;                        // tasks queued or being worked on
  std::vector<std::pair<Task*, size_t>> m_reporting;  // the depth-first report position
};
