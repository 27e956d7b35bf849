// One scan on a thread of its own: load the databases, scan the running programs, walk the
// chosen folders or the whole store, act on detections, count and report to a sink.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "IChosenItems.h"
#include "ScanFlags.h"
#include "handset/Process.h"

class HashDb;
class ObjectScanner;
class SignatureDb;
class VirusNameTable;
struct ScanContext;

namespace handset {
class Thread;
}

// Owned by whoever created it. The owner sets the job up, starts it, may pause, resume and
// stop it from its own thread, and releases it (destroys it) only after the scan thread has
// ended: after the finish notification, or after waiting for the thread.
class ScanJob {
 public:
  // Posted to the owner's thread, both parameters 0, when the scan has finished.
  static constexpr uint32_t kFinishedMessage = 50003;

  ScanJob();
  ~ScanJob();  // stops and waits for a scan thread that still runs, then frees the tables
  ScanJob(const ScanJob&) = delete;
  ScanJob& operator=(const ScanJob&) = delete;

  // Set-up, before Start. The context (with its sink and statistics) is not owned; its
  // action and filter are read from the scanner's settings at the start of the scan.
  // Without chosen items the whole store is walked.
  void SetContext(ScanContext* context) { m_context = context; }
  void SetOwnerThread(handset::ThreadId owner) { m_owner = owner; }
  void SetDatabaseFolder(std::u16string folder) { m_folder = std::move(folder); }
  void SetChosenItems(IChosenItems* items) { m_chosen = items; }

  // Creates the scan thread, then waits 100 ms; false when the thread cannot be created or
  // one is still running.
  bool Start();
  void Pause() { m_flags.pause = 1; }
  void Resume() { m_flags.pause = 0; }
  void Stop() { m_flags.stop = 1; }
  // Set by a stop request and by the job itself when it has finished.
  bool IsStopped() const { return m_flags.stop != 0; }
  bool IsPaused() const { return m_flags.pause != 0; }
  handset::ThreadId ThreadId() const { return m_threadId; }
  // kWaitObject0 when no scan thread runs (any more), kWaitTimeout otherwise.
  uint32_t WaitForThread(uint32_t milliseconds);

  // What the last load found of the hash database beside the two files.
  enum class HashDatabase { kNone, kLoaded, kDamaged };

  // The steps of a scan, also for owners that run them on a thread of their own.
  // Clears the stop and pause flags, then loads folder + "TarvelDb.dat" and folder +
  // "TarvelDbInfo.dat" (the folder ends with its separator and has at most 255
  // characters); true when both loaded. Then the hash signatures of folder +
  // "TarvelDbHash.dat" are loaded too when that file is there: a damaged one is left out
  // (HashState says so, for the owner to tell) and the scan goes on without it.
  bool LoadDatabases(std::u16string_view folder);
  bool HasDatabases() const;
  HashDatabase HashState() const { return m_hashState; }
  const SignatureDb* Signatures() const { return m_signatures.get(); }
  const VirusNameTable* Names() const { return m_names.get(); }
  const HashDb* Hashes() const { return m_hashState == HashDatabase::kLoaded ? m_hashes.get() : nullptr; }

  // Scans the program file of every running process of the device (the scanner's build
  // only; the service's build has no such step and does nothing here).
  void ScanRunningPrograms();
  void WalkFolder(std::u16string_view path);
  // Checked children of `node` are walked, partially checked ones are descended into.
  void WalkChosenItems(IChosenItems& items, IChosenItems::ItemId node);
  // Whether `path` lies in the context's quarantine, which no scan looks at.
  bool IsQuarantined(std::u16string_view path) const;
  // The object scan: the executables-only filter (files only), open, match, name, act,
  // count, and the sink. Nothing happens once the stop flag is set or without tables, nor
  // for a path in the quarantine.
  void ScanObject(std::u16string_view path, int32_t kind, handset::ProcessId processId);
  // Tells the sink that the walk enters `path`; nothing once the stop flag is set.
  void EnterFolder(std::u16string_view path);
  // Sets the stop flag: the job has finished.
  void MarkFinished() { m_flags.stop = 1; }

 private:
  static uint32_t ThreadMain(void* job);
  uint32_t Run();
  void LoadHashes(const std::u16string& path);

  std::unique_ptr<SignatureDb> m_signatures;
  std::unique_ptr<VirusNameTable> m_names;
  std::unique_ptr<HashDb> m_hashes;
  HashDatabase m_hashState = HashDatabase::kNone;
  std::unique_ptr<ObjectScanner> m_scanner;
  bool m_loaded = false;
  ScanContext* m_context = nullptr;
  ScanFlags m_flags;
  handset::ThreadId m_owner = 0;
  std::u16string m_folder;
  IChosenItems* m_chosen = nullptr;
  std::unique_ptr<handset::Thread> m_thread;
  handset::ThreadId m_threadId = 0;
};
