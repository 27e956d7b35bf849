// What the scan of one file found and left out inside archives: the member that carried
// the find, and the members or archives skipped with the limit or fault that stopped them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ArchiveSkip : int32_t {
  kArchiveSize,  // the file's member data passed its budget
  kMemberSize,   // one member is larger than a member may be
  kMembers,      // the file holds more members than allowed
  kDepth,        // an archive nested deeper than allowed was not opened
  kRatio,        // a member inflates beyond the allowed compression ratio
  kEncrypted,    // a member's data is encrypted
  kDamaged,      // the archive or a member cannot be read
};

// "archive-size", "member-size", "members", "depth", "ratio", "encrypted", "damaged":
// the names reports and settings use.
const char* ArchiveSkipName(ArchiveSkip reason);

// A member's place: the path of each member, from the member of the file itself to the
// innermost one ("inner.zip", "docs/a.exe"). Empty for the file itself.
using MemberChain = std::vector<std::u16string>;

struct ArchiveSkipEntry {
  ArchiveSkip reason;
  MemberChain chain;  // the member (or nested archive) skipped; empty: the file itself
};

struct ArchiveReport {
  // At most this many skips are listed; `skipCount` counts them all.
  static constexpr size_t kListedSkips = 32;

  bool opened = false;  // the file was read as an archive
  MemberChain found;    // the member that carried the find; empty when none did
  std::vector<ArchiveSkipEntry> skips;
  uint32_t skipCount = 0;

  void Clear() {
    opened = false;
    found.clear();
    skips.clear();
    skipCount = 0;
  }
  void Skip(ArchiveSkip reason, const MemberChain& chain) {
    if (skips.size() < kListedSkips) skips.push_back({reason, chain});
    ++skipCount;
  }
};

// The chain as one text: the members' paths joined by " > ".
std::u16string MemberChainText(const MemberChain& chain);
