// Loading, saving and editing the name-and-number list, and checking a number.
#include "BlockList.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "CIOFile.h"
#include "ProductKey.h"
#include "handset/FileStore.h"

namespace {

constexpr size_t kRecordBytes = sizeof(BlockEntry);
constexpr int kDefaultMinCount = 2;
constexpr int kDefaultMaxCount = 6;

// Stops at the field's end too, since a record from a file may lack its terminating zero.
size_t BoundedLength(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return n;
}

// Writes no terminator, so the field must be zeroed beforehand. A 30-character name is cut to 23,
// and the last unit stays zero.
void CopyCut(char16_t* field, size_t units, std::u16string_view text) {
  size_t n = std::min(text.size(), units - 1);
  std::copy_n(text.data(), n, field);
}

// Runs through both fields as one row of 44 units, 24 of name and then 20 of number. This relies
// on number following name without a gap, so a new or reordered field changes the file format.
void DecodeRecord(const uint8_t* bytes, BlockEntry* entry) {
  char16_t* units = entry->name;
  for (size_t i = 0; i < kRecordBytes / 2; ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
}

// The mirror of DecodeRecord, low byte first. Units after a text's terminator are written as they
// stand.
void EncodeRecord(const BlockEntry& entry, uint8_t* bytes) {
  const char16_t* units = entry.name;
  for (size_t i = 0; i < kRecordBytes / 2; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

// A registry bound: a missing value, another type or -1 counts as absent.
int ReadBound(const char16_t* name, int fallback) {
  std::optional<uint32_t> value = ReadSetting(kCallWardenSettingsKey, name);
  // The caller's default replaces only an absent value; any other number is used without a range
  // check.
  if (!value || *value == 0xFFFFFFFFu) return fallback;
  return static_cast<int>(*value);
}

}  // namespace

BlockEntry MakeBlockEntry(std::u16string_view name, std::u16string_view number) {
  // The zeroing supplies the terminators that CopyCut does not write.
  BlockEntry entry{};
  CopyCut(entry.name, kNameUnits, name);
  CopyCut(entry.number, kNumberUnits, number);
  return entry;
}

// The view points into the entry, so it must not outlive it.
std::u16string_view EntryName(const BlockEntry& entry) {
  return {entry.name, BoundedLength(entry.name, kNameUnits)};
}

std::u16string_view EntryNumber(const BlockEntry& entry) {
  return {entry.number, BoundedLength(entry.number, kNumberUnits)};
}

bool BlockList::LoadBlackList(std::u16string_view path) {
  // A path that does not fit its field is refused rather than cut: a cut path names another file.
  if (path.size() >= kListPathUnits) {
    // With the path emptied, SaveBlackList refuses to write, instead of saving this list over the
    // file loaded earlier.
    m_path.clear();
    return false;
  }
  // Stored before the file is opened, so that a list whose file does not exist yet can still be
  // saved there.
  m_path = std::u16string(path);
  // Opened for reading only: a read-only list loads its entries (and its save then fails,
  // leaving the file as it is) instead of being taken as empty and saved over.
  CIOFile file;
  if (!file.Open(m_path, u"rb")) return false;
  // Cleared only once the file is open. A file too short for its count then loads as an empty list
  // and still returns true.
  m_entries.clear();
  uint8_t countBytes[4];
  if (file.Read(countBytes, 1, 4) == 4) {
    int32_t count = static_cast<int32_t>(static_cast<uint32_t>(countBytes[0]) | (static_cast<uint32_t>(countBytes[1]) << 8) |
                                         (static_cast<uint32_t>(countBytes[2]) << 16) |
                                         (static_cast<uint32_t>(countBytes[3]) << 24));
    // Only complete records are taken, however large the count says the file is; they
    // are read in one piece.
    const int32_t length = file.GetLength();
    // A file of 200 bytes holds (200 - 4) / 88 = 2 complete records, so a count of 5 is reduced to
    // 2 below. A zero or negative count takes none.
    const size_t complete = length > 4 ? static_cast<size_t>(length - 4) / kRecordBytes : 0;
    const size_t take = count > 0 ? std::min(static_cast<size_t>(count), complete) : 0;
    std::vector<uint8_t> records(take * kRecordBytes);
    const size_t got = take == 0 ? 0 : file.Read(records.data(), 1, static_cast<unsigned>(records.size()));
    m_entries.reserve(got / kRecordBytes);
    // Goes by the bytes actually read, so a short read drops the record it cut.
    for (size_t i = 0; i + kRecordBytes <= got; i += kRecordBytes) {
      BlockEntry entry;
      DecodeRecord(records.data() + i, &entry);
      m_entries.push_back(entry);
    }
  }
  file.Close();
  return true;
}

// Writes the count and then the records, 4 + 88 * 2 = 180 bytes for two entries. Without a stored
// path it returns false.
bool BlockList::SaveBlackList() const {
  if (m_path.empty()) return false;
  std::vector<uint8_t> bytes(4 + kRecordBytes * m_entries.size());
  uint32_t count = static_cast<uint32_t>(m_entries.size());
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
  for (size_t i = 0; i < m_entries.size(); ++i) EncodeRecord(m_entries[i], bytes.data() + 4 + kRecordBytes * i);
  return handset::WriteFileAtomic(m_path, bytes.data(), bytes.size());
}

bool BlockList::GetEntry(size_t position, BlockEntry* entry) const {
  if (position >= m_entries.size() || entry == nullptr) return false;
  *entry = m_entries[position];
  return true;
}

// Compares the number texts only, not the names. A wildcard is not applied: "123*" finds another
// "123*" but not "12345".
int BlockList::FindNumber(const BlockEntry& entry) const {
  std::u16string_view number = EntryNumber(entry);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (EntryNumber(m_entries[i]) == number) return static_cast<int>(i);
  }
  return -1;
}

void BlockList::AppendEntry(const BlockEntry& entry) { m_entries.push_back(entry); }

bool BlockList::RemoveEntry(size_t position) {
  if (position >= m_entries.size()) return false;
  // Later entries move down by one, so positions held elsewhere beyond this one no longer fit.
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
  return true;
}

bool BlockList::PutEntry(size_t position, const BlockEntry& entry) {
  if (position >= m_entries.size()) return false;
  m_entries[position] = entry;
  return true;
}

// The empty result for other kinds becomes an empty stored path in LoadBlackList, and saving then
// fails.
std::u16string ListFilePath(int platformType, std::u16string_view fileName) {
  if (platformType == 3) return u"\\windows\\" + std::u16string(fileName);
  if (platformType == 1) return u"\\Storage\\windows\\" + std::u16string(fileName);
  return {};
}

int ValidateNumberWithin(std::u16string_view number, int minimum, int maximum) {
  size_t star = number.find(u'*');
  if (star == std::u16string_view::npos) return kNumberExact;
  // The first "*" must also be the last character, which rules out a second one as well. With
  // bounds 2 to 6, "12*" is a wildcard, while "1*", "1*2*" and "12*3" are invalid. A number
  // without "*", even an empty one, counts as exact.
  if (star != number.size() - 1) return kNumberInvalid;
  int before = static_cast<int>(number.size()) - 1;
  return before >= minimum && before <= maximum ? kNumberWildcard : kNumberInvalid;
}

int ValidateNumber(std::u16string_view number) {
  return ValidateNumberWithin(number, ReadBound(u"iMinCount", kDefaultMinCount),
                              ReadBound(u"iMaxCount", kDefaultMaxCount));
}
