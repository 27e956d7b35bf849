// The name-and-number list of the call block list "Kvcfw.lst" (and of the SMS filter list
// "key.klt", which has the same layout), in memory and on disk.
//
// The file, little-endian throughout, with no header, version or checksum:
//
//   offset      size  field
//   0           4     entry count N, signed 32-bit
//   4 + 88 i    48    name of entry i: UTF-16LE, at most 23 characters, zero-ended, zero-filled
//   52 + 88 i   40    number of entry i: UTF-16LE, at most 19 characters, zero-ended, zero-filled
//
// A number ending in "*" is a wildcard entry: every number beginning with the characters
// before the "*". A file written elsewhere may break these rules: a count beyond its
// records, a cut last record, a field without its terminating zero. Loading keeps the
// complete records only, and every reader of a field stops at its end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t kNameUnits = 24;
constexpr size_t kNumberUnits = 20;
constexpr size_t kMaxNameChars = kNameUnits - 1;
constexpr size_t kMaxNumberChars = kNumberUnits - 1;
constexpr size_t kListPathUnits = 260;

// One record, held exactly as in the file.
struct BlockEntry {
  char16_t name[kNameUnits];
  char16_t number[kNumberUnits];
};
static_assert(sizeof(BlockEntry) == 88);

// A zeroed entry with the texts cut to their fields.
BlockEntry MakeBlockEntry(std::u16string_view name, std::u16string_view number);
// The texts of an entry, up to the first zero or the end of the field.
std::u16string_view EntryName(const BlockEntry& entry);
std::u16string_view EntryNumber(const BlockEntry& entry);

class BlockList {
 public:
  // Stores the path (even when the load fails) and, when the file opens for reading,
  // replaces the entries by the file's (a read-only file's too). False when the file cannot
  // be opened (missing) or the path is too long to store; the list is then unchanged.
  bool LoadBlackList(std::u16string_view path);
  // Writes the whole list to the stored path through a temporary file in the same folder
  // that replaces the old file, so a reader sees the old list or the new one. False, with
  // the file as it was, when that fails or the file is read-only.
  bool SaveBlackList() const;

  size_t EntryCount() const { return m_entries.size(); }
  bool GetEntry(size_t position, BlockEntry* entry) const;
  // The position of the first entry whose number equals the given entry's; -1 when none.
  int FindNumber(const BlockEntry& entry) const;
  void AppendEntry(const BlockEntry& entry);
  bool RemoveEntry(size_t position);
  bool PutEntry(size_t position, const BlockEntry& entry);
  void ClearEntries() { m_entries.clear(); }
  const std::vector<BlockEntry>& Entries() const { return m_entries; }
  const std::u16string& Path() const { return m_path; }

 private:
  std::vector<BlockEntry> m_entries;
  std::u16string m_path;
};

// The SMS filter list uses the same container.
using FilterList = BlockList;
using FilterEntry = BlockEntry;

// The list file's place for the handset kind: "\windows\<file>" on a Pocket PC (3),
// "\Storage\windows\<file>" on a Smartphone (1); empty for other kinds.
std::u16string ListFilePath(int platformType, std::u16string_view fileName);
inline constexpr const char16_t* kBlockListFile = u"Kvcfw.lst";

// ValidateNumber's results.
constexpr int kNumberExact = 0;
constexpr int kNumberWildcard = 1;
constexpr int kNumberInvalid = 2;
// Exact number (no "*"), valid wildcard (one final "*" after iMinCount to iMaxCount
// characters), or invalid; the bounds are read from the registry each time.
int ValidateNumber(std::u16string_view number);
// The same with the bounds given.
int ValidateNumberWithin(std::u16string_view number, int minimum, int maximum);
