// The walk through an archive's members and its nested archives.
#include "ArchiveScan.h"

#include <algorithm>

#include "CMemoryFile.h"
#include "handset/Archive.h"

namespace {

// Member data is read in pieces of at most kMaxRead bytes, so the limits are checked as it
// grows; the buffer always has room for kPiece more.
constexpr size_t kPiece = 64 * 1024;
constexpr size_t kMaxRead = 256 * 1024;
// A buffer grown beyond this is given back after the file, so one large member does not
// keep its memory for the rest of the scan.
constexpr size_t kKeptBuffer = 4 * 1024 * 1024;

}  // namespace

const char* ArchiveSkipName(ArchiveSkip reason) {
  switch (reason) {
    case ArchiveSkip::kArchiveSize: return "archive-size";
    case ArchiveSkip::kMemberSize: return "member-size";
    case ArchiveSkip::kMembers: return "members";
    case ArchiveSkip::kDepth: return "depth";
    case ArchiveSkip::kRatio: return "ratio";
    case ArchiveSkip::kEncrypted: return "encrypted";
    case ArchiveSkip::kDamaged: return "damaged";
  }
  return "";
}

std::u16string MemberChainText(const MemberChain& chain) {
  std::u16string text;
  for (const std::u16string& member : chain) {
    if (!text.empty()) text += u" > ";
    text += member;
  }
  return text;
}

int32_t ArchiveScan::Scan(const uint8_t* data, size_t size, const ArchiveLimits& limits, ArchiveReport& report) {
  report.Clear();
  if (handset::RecognizeArchive(data, size) == handset::ArchiveFormat::kNone) return -1;
  m_limits = &limits;
  m_report = &report;
  m_chain.clear();
  m_bytes = 0;
  m_members = 0;
  m_found = -1;
  report.opened = true;
  if (limits.depth >= 1) {
    ScanLevel(data, size, 1);
  } else {
    report.Skip(ArchiveSkip::kDepth, {});
  }
  ShrinkBuffers();
  return m_found;
}

void ArchiveScan::ShrinkBuffers() {
  for (std::vector<uint8_t>& buffer : m_buffers) {
    if (buffer.capacity() > kKeptBuffer) std::vector<uint8_t>().swap(buffer);
  }
}

ArchiveScan::Outcome ArchiveScan::ScanLevel(const uint8_t* data, size_t size, unsigned level) {
  std::unique_ptr<handset::ArchiveReader> reader = handset::ArchiveReader::Open(data, size);
  if (!reader) {
    m_report->Skip(ArchiveSkip::kDamaged, m_chain);
    return Outcome::kGoOn;
  }
  if (m_buffers.size() < level) m_buffers.resize(level);
  const ArchiveLimits& limits = *m_limits;
  // A member longer than the file interface can address cannot be matched either.
  uint64_t memberLimit = std::min<uint64_t>(limits.memberBytes, INT32_MAX);
  handset::ArchiveMember member;
  for (;;) {
    handset::ArchiveStep step = reader->Next(member);
    if (step == handset::ArchiveStep::kEnd) return Outcome::kGoOn;
    if (step == handset::ArchiveStep::kDamaged) {
      m_report->Skip(ArchiveSkip::kDamaged, m_chain);
      return Outcome::kGoOn;
    }
    m_chain.push_back(member.path);
    // Pops the member's name whichever way this pass ends.
    struct Pop {
      MemberChain& chain;
      ~Pop() { chain.pop_back(); }
    } pop{m_chain};

    if (++m_members > limits.members) {
      m_report->Skip(ArchiveSkip::kMembers, m_chain);
      return Outcome::kStopAll;
    }
    if (!member.regular) continue;
    if (member.encrypted) {
      m_report->Skip(ArchiveSkip::kEncrypted, m_chain);
      continue;
    }
    // A size the header announces is checked before anything is inflated.
    if (member.size > 0 && static_cast<uint64_t>(member.size) > memberLimit) {
      m_report->Skip(ArchiveSkip::kMemberSize, m_chain);
      return Outcome::kGoOn;
    }
    if (member.size > 0 && m_bytes + static_cast<uint64_t>(member.size) > limits.archiveBytes) {
      m_report->Skip(ArchiveSkip::kArchiveSize, m_chain);
      return Outcome::kStopAll;
    }

    // The buffer's size is its room (grown, never cleared, so no piece is zeroed twice);
    // `used` is the member's data in it.
    std::vector<uint8_t>& buffer = m_buffers[level - 1];
    size_t used = 0;
    if (member.size > 0 && buffer.size() < static_cast<size_t>(member.size) + 1) {
      buffer.resize(static_cast<size_t>(member.size) + 1);
    }
    uint64_t consumedAtStart = reader->InputConsumed();
    bool readable = true;
    for (;;) {
      if (buffer.size() - used < kPiece) buffer.resize(std::max(used + kPiece, buffer.size() * 2));
      ptrdiff_t n = reader->Read(buffer.data() + used, std::min(buffer.size() - used, kMaxRead));
      if (n < 0) readable = false;
      if (n <= 0) break;
      used += static_cast<size_t>(n);
      m_bytes += static_cast<uint64_t>(n);
      if (used > memberLimit) {
        m_report->Skip(ArchiveSkip::kMemberSize, m_chain);
        return Outcome::kGoOn;
      }
      if (m_bytes > limits.archiveBytes) {
        m_report->Skip(ArchiveSkip::kArchiveSize, m_chain);
        return Outcome::kStopAll;
      }
      unsigned __int128 allowed = static_cast<unsigned __int128>(limits.ratio) *
                                  (reader->InputConsumed() - consumedAtStart);
      if (used > limits.ratioFloor && used > allowed) {
        m_report->Skip(ArchiveSkip::kRatio, m_chain);
        return Outcome::kGoOn;
      }
    }
    // Behind damaged data the rest of this archive cannot be trusted either.
    if (!readable) {
      m_report->Skip(ArchiveSkip::kDamaged, m_chain);
      return Outcome::kGoOn;
    }

    CMemoryFile file(buffer.data(), used);
    int32_t index = m_matcher.Match(file);
    if (index >= 0) {
      m_found = index;
      m_report->found = m_chain;
      return Outcome::kFound;
    }
    if (handset::RecognizeArchive(buffer.data(), used) == handset::ArchiveFormat::kNone) continue;
    if (level >= std::min(limits.depth, kMaxDepth)) {
      m_report->Skip(ArchiveSkip::kDepth, m_chain);
      continue;
    }
    Outcome inner = ScanLevel(buffer.data(), used, level + 1);
    if (inner != Outcome::kGoOn) return inner;
  }
}
