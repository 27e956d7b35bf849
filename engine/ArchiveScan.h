// Looking for signatures inside an archive's members, nested archives included, within the
// scan's limits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "ArchiveLimits.h"
#include "ArchiveReport.h"

class CFileObject;

// Matches one object's bytes: the index of the first signature that matches, or -1.
class IObjectMatcher {
 public:
  virtual ~IObjectMatcher() = default;
  virtual int32_t Match(CFileObject& file) = 0;
};

// One per scanning thread, like the sample cache: it keeps a buffer for each level of
// nesting, so members of similar sizes cost no allocation of their own.
class ArchiveScan {
 public:
  explicit ArchiveScan(IObjectMatcher& matcher) : m_matcher(matcher) {}

  // Nesting is never followed deeper than this, whatever the limits say: a zip can hold
  // itself.
  static constexpr uint32_t kMaxDepth = 64;

  // Reads the archive in `size` bytes at `data` (which must announce an archive) member by
  // member: each member is matched as a file, and a member that is itself an archive is
  // opened in turn while the depth allows. Stops at the first find. Returns the index of
  // the signature found in a member, or -1; the report says which member, and what was
  // skipped. Bytes that announce no archive return -1 with the report not opened.
  int32_t Scan(const uint8_t* data, size_t size, const ArchiveLimits& limits, ArchiveReport& report);

 private:
  enum class Outcome { kGoOn, kFound, kStopAll };
  Outcome ScanLevel(const uint8_t* data, size_t size, unsigned level);
  void ShrinkBuffers();

  IObjectMatcher& m_matcher;
  const ArchiveLimits* m_limits = nullptr;
  ArchiveReport* m_report = nullptr;
  MemberChain m_chain;
  uint64_t m_bytes = 0;    // member data read from this file so far
  uint32_t m_members = 0;  // entries seen in this file so far
  int32_t m_found = -1;
  // One per level; a deque, so growing it for a deeper level moves no buffer an outer
  // level is reading from.
  std::deque<std::vector<uint8_t>> m_buffers;
};
