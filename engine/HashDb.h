// The loaded hash signatures of TarvelDbHash.dat: digests of whole files with the size of
// the file they were taken of, and the names they report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "DbTrailer.h"
#include "NameRecord.h"

class CFileObject;
class CIOFile;

// TarvelDbHash.dat (all integers little-endian):
//
//   OFFSET               SIZE    DESCRIPTION
//   0                    8       magic "KVHASHDB"
//   8                    4       format version, 1
//   12                   4       MD5 entry count M, unsigned 32-bit
//   16                   4       SHA-256 entry count S, unsigned 32-bit
//   20                   4       name record count K, unsigned 32-bit
//   24                   8       not interpreted (a writer fills zeros)
//   32                   36 * M  MD5 entries
//   32 + 36 M            52 * S  SHA-256 entries
//   32 + 36 M + 52 S     36 * K  name records (NameRecord.h), the parts of the names
//   32 + 36 (M + K) + 52 S  16   trailer (DbTrailer.h)
//
// Entry, 8 + D + 12 bytes (D, the digest's size: 16 for MD5, 32 for SHA-256):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       8     size of the file in bytes, unsigned 64-bit, at least 1; all bits set:
//                 any size (SHA-256 entries only)
//   8       D     digest of the whole file
//   8 + D   4     name record of the name's first part
//   12 + D  4     name record of its second part, 0xFFFFFFFF when it has none
//   16 + D  4     name record of its third part, 0xFFFFFFFF when it has none (and always
//                 when it has no second part)
//
// A name is its parts joined by dots, so "Worm.Cabir.a" has three parts and "Eicar" one;
// the third part holds everything after the second dot.
//
// The entries of each kind are sorted by size, then by digest (bytes compared as
// unsigned), each pair once; the entries of any size therefore come last. A lookup is a
// binary search, and a file whose size no entry has is not hashed at all. A file whose
// length is not the one its counts give, whose entries are out of order, of size 0, or
// name records that are not there, is damaged, as is one whose trailer does not match.
//
// The entries and names stay in the file's image (mapped where the host can) and are
// decoded when asked for.
class HashDb {
 public:
  static constexpr const char16_t* kFileName = u"TarvelDbHash.dat";
  static constexpr unsigned kHeaderSize = 32;
  static constexpr uint32_t kVersion = 1;
  static constexpr uint64_t kAnySize = ~uint64_t{0};
  static constexpr uint32_t kNoPart = 0xFFFFFFFF;
  static constexpr unsigned kMaxDigest = 32;

  enum Kind : unsigned { kMd5 = 0, kSha256 = 1 };
  static constexpr unsigned kKinds = 2;
  // The digest's size in bytes, and an entry's in the file.
  static constexpr unsigned DigestSize(Kind kind) { return kind == kMd5 ? 16 : 32; }
  static constexpr unsigned EntrySize(Kind kind) { return 8 + DigestSize(kind) + 12; }

  // One entry as the file holds it.
  struct Entry {
    uint64_t size = 0;
    const uint8_t* digest = nullptr;  // DigestSize(kind) bytes inside the image
    uint32_t part[3] = {kNoPart, kNoPart, kNoPart};
  };

  HashDb() = default;
  HashDb(const HashDb&) = delete;
  HashDb& operator=(const HashDb&) = delete;

  // Verifies the trailer, the header and the order of the entries; false when the file is
  // damaged or cannot be read (or memory is lacking), and the database is then empty.
  bool Load(CFileObject& file);
  // The same for a file of the store, mapped instead of copied where the host can.
  bool Load(CIOFile& file);
  // The same from `size` bytes at `data`, which the caller keeps alive and unchanged for
  // as long as this database is used.
  bool Load(const uint8_t* data, size_t size);
  // What a load of the optional file of the database folder found.
  enum class FileLoad { kMissing, kLoaded, kDamaged };
  // Loads the file `path` names when there is one: kMissing (the database empty, no
  // problem) when there is none, kDamaged when it cannot be opened or does not load.
  FileLoad LoadFile(const std::u16string& path);
  // Why the last load failed, in a few English words for the host tools; empty after a
  // load that succeeded.
  const char* Problem() const { return m_problem; }

  size_t Count(Kind kind) const { return m_count[kind]; }
  size_t Count() const { return m_count[kMd5] + m_count[kSha256]; }
  size_t NameCount() const { return m_names; }
  // The entry at `index` (below Count(kind)).
  Entry At(Kind kind, size_t index) const;

  // Bit (1 << kind) is set for each kind of digest that some entry could match a file of
  // `size` bytes with: an entry of that size, or a SHA-256 entry of any size.
  unsigned DigestsFor(uint64_t size) const;
  // The entry with this size and digest (for SHA-256 an entry of any size when none has
  // this size); -1 when there is none.
  int64_t Find(Kind kind, uint64_t size, const uint8_t* digest) const;
  // The entry's name: its parts converted from the handset's ANSI code page, joined by dots.
  std::u16string Name(const Entry& entry) const;
  // The text of name record `index` in the ANSI code page (below NameCount()).
  std::string_view NameText(uint32_t index) const;

 private:
  bool LoadImage(DbImage& image);
  bool Fail(const char* problem);
  bool CheckEntries(Kind kind);
  // The first entry of `kind` at or after (size, digest); digest nullptr: the first of that size.
  size_t LowerBound(Kind kind, uint64_t size, const uint8_t* digest) const;
  void Clear();

  DbImage m_image;
  const uint8_t* m_entries[kKinds] = {};
  size_t m_count[kKinds] = {};
  size_t m_anySize = 0;  // SHA-256 entries of any size, the last ones
  const uint8_t* m_nameRecords = nullptr;
  size_t m_names = 0;
  const char* m_problem = "";
};
