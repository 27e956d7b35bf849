// Scanning one object against loaded tables: open, match, name, act.
#pragma once
#include <cstdint>
#include <string_view>

#include "ArchiveLimits.h"
#include "ArchiveReport.h"
#include "ArchiveScan.h"
#include "CQuarantine.h"
#include "HashMatcher.h"
#include "SampleCache.h"
#include "handset/Process.h"

class CIOFile;
class HashDb;
class SignatureDb;
class VirusNameTable;
struct ScanRecord;

// Whether a file passes the executables-only filter: its full path contains ".EXE",
// ".DLL", ".exe" or ".dll" anywhere (a case-sensitive test of exactly these spellings).
bool PassesExecutableFilter(std::u16string_view path);

// One per scanning thread: it holds that thread's sample cache and digests. The tables are
// shared and only read. A file that no sampled signature matches is looked up among the
// hash signatures, when there are any.
class ObjectScanner : private IObjectMatcher {
 public:
  ObjectScanner(const SignatureDb& signatures, const VirusNameTable& names, const HashDb* hashes = nullptr)
      : m_signatures(signatures), m_names(names), m_hashes(hashes), m_archive(*this) {}

  // Whether files that are archives are opened, and the limits for them (opened, with the
  // default limits, unless set otherwise).
  void SetArchiveOptions(const ArchiveOptions& options) { m_archiveOptions = options; }
  // Where the action's removal step puts a file (not owned); none deletes it.
  void SetQuarantine(CQuarantine* quarantine) { m_quarantine = quarantine; }

  // Fills the record's path, infected flag, signature index, virus name (its first 32
  // characters) and result for the object at `path` of `kind` (ScanTarget), running
  // `action` on a detection after the file is closed. False when the object could not be
  // opened (also when its path is too long for the record: a cut path would name another
  // file). Counting and the sink are the caller's.
  //
  // A file whose own bytes match nothing and that is an archive is read member by member
  // (ArchiveScan): a find inside is the file's find, and the action applies to the whole
  // file. The record then points at the report of what was found and skipped inside,
  // valid until the next Scan; so does its quarantine outcome, when the removal step asked
  // the quarantine.
  bool Scan(std::u16string_view path, int32_t kind, handset::ProcessId processId,
            int32_t action, ScanRecord& record);

 private:
  // What Match returns for a member found by a hash signature (no sampled signature's
  // index is that large: the file holds far fewer records).
  static constexpr int32_t kMemberHashFind = INT32_MAX;

  int32_t Match(CFileObject& file) override;
  int32_t ScanInside(CIOFile& file);

  const SignatureDb& m_signatures;
  const VirusNameTable& m_names;
  const HashDb* m_hashes;
  SampleCache m_cache;
  ArchiveOptions m_archiveOptions;
  ArchiveScan m_archive;
  ArchiveReport m_report;
  HashMatcher m_hashMatcher;
  HashMatcher::Find m_memberHash;
  CQuarantine* m_quarantine = nullptr;
  QuarantineOutcome m_outcome;
};
