// The object scan shared by the scan job and the command-line scanner.
#include "ObjectScanner.h"

#include <string>

#include "CIOFile.h"
#include "HashDb.h"
#include "KillAction.h"
#include "Matcher.h"
#include "ScanRecord.h"
#include "ScanTarget.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"
#include "handset/Archive.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

bool PassesExecutableFilter(std::u16string_view path) {
  // The extension may stand anywhere: "\a.exe.d\b.txt" passes, "\Setup.Exe" does not.
  for (std::u16string_view extension : {u".EXE", u".DLL", u".exe", u".dll"}) {
    if (path.find(extension) != std::u16string_view::npos) return true;
  }
  return false;
}

bool ObjectScanner::Scan(std::u16string_view path, int32_t kind, handset::ProcessId processId,
                         int32_t action, ScanRecord& record) {
  handset::StrCopy(record.path, handset::kMaxPath, path);
  if (path.size() >= handset::kMaxPath) return false;

  CIOFile file;
  if (!file.Open(path, u"r")) return false;
  ScanTarget target;
  target.kind = kind;
  target.processId = processId;
  target.file = &file;
  m_report.Clear();
  int32_t index = m_signatures.Match(file, m_cache);
  // The whole file's digests come before its members: a listed archive is not opened.
  HashMatcher::Find hash;
  bool hashed = index < 0 && m_hashes != nullptr && m_hashMatcher.Match(file, m_cache.Length(), *m_hashes, hash);
  if (index < 0 && !hashed && m_archiveOptions.scan) {
    index = ScanInside(file);
    if (index == kMemberHashFind) {
      index = -1;
      hashed = true;
      hash = m_memberHash;
    }
  }
  if (index >= 0 || hashed) target.fileId = file.Id();  // taken while it is open, for the action
  record.fileId = target.fileId;
  file.Close();
  if (m_report.opened) record.archive = &m_report;
  target.file = nullptr;
  if (index < 0 && !hashed) return true;

  record.infected = 1;
  record.signatureIndex = index;
  std::u16string name;
  if (hashed) {
    record.hashKind = static_cast<uint8_t>(1 + hash.kind);
    name = m_hashes->Name(m_hashes->At(hash.kind, hash.index));
  } else {
    ComposeVirusName(m_names, m_signatures[index], name);
  }
  handset::StrCopy(record.virusName, ScanRecord::kNameLimit + 1, name);
  m_outcome = QuarantineOutcome{};
  const QuarantineRequest request{m_quarantine, name, &m_outcome};
  record.result = KillAction::Apply(target, action, record.path, m_quarantine != nullptr ? &request : nullptr);
  if (m_outcome.tried) record.quarantine = &m_outcome;
  return true;
}

int32_t ObjectScanner::Match(CFileObject& file) {
  int32_t index = m_signatures.Match(file, m_cache);
  if (index >= 0 || m_hashes == nullptr) return index;
  // A member is matched by its digests as a file is; the find is kept here, and the
  // archive scan sees a find it hands back unchanged.
  if (!m_hashMatcher.Match(file, m_cache.Length(), *m_hashes, m_memberHash)) return -1;
  return kMemberHashFind;
}

int32_t ObjectScanner::ScanInside(CIOFile& file) {
  uint8_t head[handset::kArchiveHeadSize];
  if (!file.Seek(0, 0)) return -1;
  unsigned n = file.Read(head, 1, sizeof head);
  if (handset::RecognizeArchive(head, n) == handset::ArchiveFormat::kNone) return -1;
  std::unique_ptr<handset::FileMapping> mapping = file.Map();
  if (mapping) return m_archive.Scan(mapping->Data(), mapping->Size(), m_archiveOptions.limits, m_report);

  // Where the file cannot be mapped it is read whole, unless it is larger than the member
  // data it may give: an archive's members are rarely smaller than the archive.
  m_report.opened = true;
  int32_t length = file.GetLength();
  if (length <= 0 || static_cast<uint64_t>(length) > m_archiveOptions.limits.archiveBytes) {
    m_report.Skip(length <= 0 ? ArchiveSkip::kDamaged : ArchiveSkip::kArchiveSize, {});
    return -1;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
  if (!bytes || !file.Seek(0, 0) || file.Read(bytes.get(), static_cast<unsigned>(length), 1) != 1) {
    m_report.Skip(ArchiveSkip::kDamaged, {});
    return -1;
  }
  return m_archive.Scan(bytes.get(), static_cast<size_t>(length), m_archiveOptions.limits, m_report);
}
