// Writing and reading the update journal, and the roll-back or completion it allows.
#include "CUpdateJournal.h"

#include <cstdio>
#include <cstring>

#include "Crc32.h"
#include "FolderFiles.h"
#include "ProductKey.h"
#include "SetFileNames.h"
#include "handset/Errors.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"
#include "handset/Text.h"
#include "handset/Time.h"

namespace {

constexpr const char16_t* kLockName = u"KivUpdateJournal";
constexpr const char16_t* kJournalName = u"journal";
constexpr std::string_view kHeader = "KVJOURNAL 1\n";
constexpr size_t kMaxEntries = 0x10000;  // the configuration's 65535 files and itself
constexpr size_t kMaxJournalBytes = kMaxEntries * 128;

bool IsDirectory(const std::u16string& path) {
  uint32_t attributes = handset::GetFileAttributes(path);
  return attributes != handset::kInvalidAttributes && (attributes & handset::kAttrDirectory) != 0;
}

bool Exists(const std::u16string& path) { return handset::GetFileAttributes(path) != handset::kInvalidAttributes; }

// The size and CRC-32 of a file, read in pieces; false when it cannot be read.
bool SumFile(const std::u16string& path, uint64_t& size, uint32_t& crc) {
  std::unique_ptr<handset::Stream> file = handset::Stream::Open(path, u"rb");
  if (!file) return false;
  std::vector<char> buffer(64 * 1024);
  size = 0;
  crc = 0;
  for (;;) {
    size_t n = file->Read(buffer.data(), 1, buffer.size());
    if (n == 0) break;
    crc = ContinueCrc32(crc, buffer.data(), n);
    size += n;
  }
  bool failed = file->GetError() != 0;
  file->Close();
  return !failed;
}

bool Matches(const std::u16string& path, uint64_t size, uint32_t crc) {
  uint64_t actualSize = 0;
  uint32_t actualCrc = 0;
  return SumFile(path, actualSize, actualCrc) && actualSize == size && actualCrc == crc;
}

// True when both files can be read and hold the same bytes.
bool SameContent(const std::u16string& a, const std::u16string& b) {
  std::unique_ptr<handset::Stream> first = handset::Stream::Open(a, u"rb");
  std::unique_ptr<handset::Stream> second = handset::Stream::Open(b, u"rb");
  if (!first || !second) return false;
  std::vector<char> x(64 * 1024), y(64 * 1024);
  for (;;) {
    size_t n = first->Read(x.data(), 1, x.size());
    size_t m = second->Read(y.data(), 1, y.size());
    if (n != m || std::memcmp(x.data(), y.data(), n) != 0) return false;
    if (n == 0) return first->GetError() == 0 && second->GetError() == 0;
  }
}

// Removes a file of the journal's own, whatever its attributes.
void Remove(const std::u16string& path) {
  handset::SetFileAttributes(path, handset::kAttrNormal);
  handset::DeleteFile(path);
}

bool ParseNumber(std::string_view text, uint64_t limit, uint64_t& value) {
  if (text.empty() || text.size() > 20) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

bool ParseCrc(std::string_view text, uint32_t& crc) {
  if (text.size() != 8) return false;
  crc = 0;
  for (char c : text) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    crc = crc * 16 + static_cast<uint32_t>(digit);
  }
  return true;
}

// The next space-separated word of text, taken off its front.
std::string_view Word(std::string_view& text) {
  size_t space = text.find(' ');
  std::string_view word = text.substr(0, space);
  text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  return word;
}

}  // namespace

CUpdateJournal::CUpdateJournal(std::u16string productFolder) : m_folder(std::move(productFolder)) {}

std::unique_ptr<handset::NamedMutex> CUpdateJournal::ClaimLock() {
  bool existed = false;
  std::unique_ptr<handset::NamedMutex> lock = handset::NamedMutex::Create(kLockName, &existed);
  if (existed) return nullptr;
  return lock;
}

bool CUpdateJournal::Pending(const std::u16string& productFolder) {
  return Exists(CUpdateJournal(productFolder).JournalPath());
}

JournalRecovery CUpdateJournal::RecoverAtStart(const std::u16string& productFolder) {
  std::unique_ptr<handset::NamedMutex> lock = ClaimLock();
  if (!lock) return JournalRecovery::kNone;
  return Recover(productFolder);
}

bool CUpdateJournal::RecordVersion(unsigned major, unsigned minor) {
  handset::RegistryKey key;
  if (handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, kProductKey, key) != handset::kErrorSuccess)
    return false;
  std::u16string version = handset::ToDecimal(major) + u"." + handset::ToDecimal(minor);
  key.SetString(u"Version", version);
  handset::LocalTime now = handset::GetLocalTime();
  std::u16string date = handset::ToDecimal(now.year) + u"-" + handset::ToDecimal(now.month) + u"-" +
                        handset::ToDecimal(now.day);
  key.SetString(u"UpdateTime", date);
  return true;
}

std::u16string CUpdateJournal::ReplacedFolder() const {
  return m_folder + kUpdateFolderName + u"\\" + kReplacedFolderName;
}
std::u16string CUpdateJournal::CopyOf(size_t index) const {
  return ReplacedFolder() + u"\\" + handset::ToDecimal(static_cast<long long>(index));
}
std::u16string CUpdateJournal::JournalPath() const { return ReplacedFolder() + u"\\" + kJournalName; }

std::u16string CUpdateJournal::Source(size_t index) const {
  return m_folder + kUpdateFolderName + u"\\" + handset::AnsiToWide(m_entries[index].name);
}
std::u16string CUpdateJournal::Destination(size_t index) const {
  return m_folder + handset::AnsiToWide(m_entries[index].name);
}

bool CUpdateJournal::Prepare() {
  // The folder's name is one no set file may have; a file of that name is one an earlier
  // upgrade program fetched before such names were refused, and goes.
  std::u16string folder = ReplacedFolder();
  if (Exists(folder) && !IsDirectory(folder)) handset::DeleteFile(folder);
  handset::CreateDirectory(folder);
  return IsDirectory(folder);
}

bool CUpdateJournal::Begin(const std::vector<std::string>& names, unsigned major, unsigned minor) {
  m_major = major;
  m_minor = minor;
  m_entries.clear();
  std::vector<std::string> all = names;
  all.push_back(handset::WideToAnsi(kConfName));
  for (const std::string& name : all) {
    Entry entry;
    entry.name = name;
    m_entries.push_back(entry);
    Entry& added = m_entries.back();
    size_t index = m_entries.size() - 1;
    if (!SumFile(Source(index), added.size, added.crc)) {
      DropCopies();
      return false;
    }
    if (Exists(Destination(index))) {
      if (!handset::CopyFile(Destination(index), CopyOf(index), false)) {
        DropCopies();
        return false;
      }
      added.kept = true;
    }
  }
  if (!Write()) {
    DropCopies();
    return false;
  }
  return true;
}

bool CUpdateJournal::Write() const {
  std::string text(kHeader);
  text += "version " + std::to_string(m_major) + "." + std::to_string(m_minor) + "\n";
  for (const Entry& entry : m_entries) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", entry.crc);
    text += "file " + std::to_string(entry.size) + " " + crc + (entry.kept ? " 1 " : " 0 ") + entry.name + "\n";
  }
  text += "end\n";
  return handset::WriteFileAtomic(JournalPath(), text.data(), text.size());
}

bool CUpdateJournal::Read() {
  m_entries.clear();
  std::unique_ptr<handset::Stream> file = handset::Stream::Open(JournalPath(), u"rb");
  if (!file) return false;
  std::string text(kMaxJournalBytes + 1, '\0');
  size_t n = file->Read(text.data(), 1, text.size());
  bool failed = file->GetError() != 0;
  file->Close();
  if (failed || n > kMaxJournalBytes) return false;
  text.resize(n);
  return Parse(text);
}

bool CUpdateJournal::Parse(std::string_view rest) {
  m_entries.clear();
  if (rest.substr(0, kHeader.size()) != kHeader) return false;
  rest.remove_prefix(kHeader.size());
  bool haveVersion = false, ended = false;
  while (!rest.empty() && !ended) {
    size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    std::string_view kind = Word(line);
    if (kind == "version" && !haveVersion) {
      size_t dot = line.find('.');
      uint64_t major = 0, minor = 0;
      if (dot == std::string_view::npos || !ParseNumber(line.substr(0, dot), 0xFFFF, major) ||
          !ParseNumber(line.substr(dot + 1), 0xFFFF, minor))
        return false;
      m_major = static_cast<unsigned>(major);
      m_minor = static_cast<unsigned>(minor);
      haveVersion = true;
    } else if (kind == "file" && m_entries.size() < kMaxEntries) {
      Entry entry;
      std::string_view size = Word(line), crc = Word(line), kept = Word(line);
      if (!ParseNumber(size, UINT64_MAX, entry.size) || !ParseCrc(crc, entry.crc) || (kept != "0" && kept != "1"))
        return false;
      entry.kept = kept == "1";
      entry.name = std::string(line);
      // Only plain names of the product folder are ever put back or removed.
      if (!IsPlainFileName(entry.name)) return false;
      m_entries.push_back(std::move(entry));
    } else if (kind == "end" && line.empty()) {
      ended = true;
    } else {
      return false;
    }
  }
  // kvcon.inf is the last file, and the only one with a name the handset uses itself.
  if (!ended || !rest.empty() || !haveVersion || m_entries.empty() ||
      !handset::EqualsNoCase(handset::AnsiToWide(m_entries.back().name), kConfName))
    return false;
  for (size_t i = 0; i + 1 < m_entries.size(); ++i)
    if (IsReservedSetName(m_entries[i].name)) return false;
  return true;
}

bool CUpdateJournal::RollBack() {
  bool failed = false;
  for (size_t i = m_entries.size(); i-- > 0;) {
    if (m_entries[i].kept) {
      // A file that was never replaced (the one that could not be, say) stays as it is.
      if (!SameContent(CopyOf(i), Destination(i)) && !handset::CopyFile(CopyOf(i), Destination(i), false))
        failed = true;
    } else if (Exists(Destination(i)) && !handset::DeleteFile(Destination(i))) {
      failed = true;
    }
  }
  if (failed) return false;
  Finish();
  return true;
}

void CUpdateJournal::Finish() {
  // Without its journal a copy is a leftover, whatever happens next. A journal that could
  // not be removed still names the copies, and the next recovery may need them to put the
  // installed files back: they stay with it.
  Remove(JournalPath());
  if (!Exists(JournalPath())) DropCopies();
}

void CUpdateJournal::DropCopies() const {
  const std::u16string folder = ReplacedFolder();
  for (const std::u16string& name : FileNamesIn(folder))
    if (!handset::EqualsNoCase(name, kJournalName)) Remove(folder + u"\\" + name);
  if (!Exists(JournalPath())) handset::RemoveDirectory(folder);
}

JournalRecovery CUpdateJournal::Recover(const std::u16string& productFolder) {
  CUpdateJournal journal(productFolder);
  if (!Exists(journal.JournalPath())) {
    if (IsDirectory(journal.ReplacedFolder())) journal.DropCopies();
    return JournalRecovery::kNone;
  }
  if (!journal.Read()) return JournalRecovery::kFailed;

  // Completed when every file of the set is in place; kvcon.inf, replaced last, may still
  // have to be copied from the update folder, as long as it is the set's own.
  bool inPlace = true;
  const size_t conf = journal.m_entries.size() - 1;
  for (size_t i = 0; inPlace && i < conf; ++i) {
    const Entry& e = journal.m_entries[i];
    inPlace = Matches(journal.Destination(i), e.size, e.crc);
  }
  if (inPlace) {
    const Entry& e = journal.m_entries[conf];
    inPlace = Matches(journal.Destination(conf), e.size, e.crc) ||
              (Matches(journal.Source(conf), e.size, e.crc) &&
               handset::CopyFile(journal.Source(conf), journal.Destination(conf), false));
  }
  if (inPlace) {
    RecordVersion(journal.m_major, journal.m_minor);
    journal.Finish();
    return JournalRecovery::kCompleted;
  }
  return journal.RollBack() ? JournalRecovery::kRolledBack : JournalRecovery::kFailed;
}
