// The loader and the lookups of TarvelDbHash.dat.
#include "HashDb.h"

#include <cstring>

#include "CFileObject.h"
#include "CIOFile.h"
#include "LittleEndian.h"
#include "handset/FileStore.h"
#include "handset/Text.h"

namespace {

constexpr char kMagic[8] = {'K', 'V', 'H', 'A', 'S', 'H', 'D', 'B'};

// Orders (size, digest) pairs as the file sorts them: negative, zero or positive.
int Compare(const uint8_t* entry, uint64_t size, const uint8_t* digest, unsigned digestSize) {
  // Size decides before the digest. A null digest equals any entry of that size, which lets
  // LowerBound find the first entry of a size.
  uint64_t entrySize = GetLe64(entry);
  if (entrySize != size) return entrySize < size ? -1 : 1;
  return digest == nullptr ? 0 : std::memcmp(entry + 8, digest, digestSize);
}

}  // namespace

// The entry and name pointers lead into the bytes of `m_image`, so they are dropped together with
// it.
void HashDb::Clear() {
  m_image = DbImage{};
  for (unsigned k = 0; k < kKinds; ++k) {
    m_entries[k] = nullptr;
    m_count[k] = 0;
  }
  m_anySize = 0;
  m_nameRecords = nullptr;
  m_names = 0;
  m_problem = "";
}

// Clears before storing the text because Clear() empties `m_problem`. A failed load thus leaves an
// empty database plus its reason.
bool HashDb::Fail(const char* problem) {
  Clear();
  m_problem = problem;
  return false;
}

bool HashDb::Load(CFileObject& file) {
  Clear();
  DbImage image;
  if (!ReadDbImage(file, image)) return Fail("cannot be read, or shorter than its trailer");
  return LoadImage(image);
}

bool HashDb::Load(CIOFile& file) {
  Clear();
  DbImage image;
  if (!ReadDbImage(file, image)) return Fail("cannot be read, or shorter than its trailer");
  return LoadImage(image);
}

// The bytes are borrowed, not copied: the caller must keep them alive until the database is
// cleared or loaded again.
bool HashDb::Load(const uint8_t* data, size_t size) {
  Clear();
  DbImage image;
  if (!BorrowDbImage(data, size, image)) return Fail("cannot be read, or shorter than its trailer");
  return LoadImage(image);
}

HashDb::FileLoad HashDb::LoadFile(const std::u16string& path) {
  Clear();
  // A missing file leaves the problem text empty, unlike a damaged one.
  if (handset::GetFileAttributes(path) == handset::kInvalidAttributes) return FileLoad::kMissing;
  CIOFile file;
  if (!file.Open(path, u"r")) {
    Fail("cannot be opened");
    return FileLoad::kDamaged;
  }
  return Load(file) ? FileLoad::kLoaded : FileLoad::kDamaged;
}

bool HashDb::LoadImage(DbImage& image) {
  // The trailer is checked while the records are.
  TrailerCheck trailer(image);
  const char* problem = nullptr;
  const uint8_t* p = image.data;
  uint64_t md5 = 0, sha256 = 0, names = 0;
  if (!image.Holds(0, kHeaderSize + kTrailerSize) || std::memcmp(p, kMagic, sizeof kMagic) != 0) {
    problem = "not a hash database";
  } else if (GetLe32(p + 8) != kVersion) {
    problem = "a hash database of another version";
  } else {
    // The counts are widened to 64 bits so that the products below cannot wrap and pass for the
    // real length.
    md5 = GetLe32(p + 12);
    sha256 = GetLe32(p + 16);
    names = GetLe32(p + 20);
    uint64_t expected = kHeaderSize + md5 * EntrySize(kMd5) + sha256 * EntrySize(kSha256) +
                        names * NameRecord::kFileSize + kTrailerSize;
    // An exact match means the three sections fill the space between header and trailer, so the
    // entry checks cannot read outside the image.
    if (expected != image.length) problem = "its counts do not fit its length";
  }
  if (problem == nullptr) {
    m_entries[kMd5] = p + kHeaderSize;
    m_count[kMd5] = static_cast<size_t>(md5);
    m_entries[kSha256] = m_entries[kMd5] + md5 * EntrySize(kMd5);
    m_count[kSha256] = static_cast<size_t>(sha256);
    m_nameRecords = m_entries[kSha256] + sha256 * EntrySize(kSha256);
    m_names = static_cast<size_t>(names);
    if (!CheckEntries(kMd5) || !CheckEntries(kSha256)) problem = "its entries are out of order or name no record";
  }
  // Has to come before `image` is moved from, as the check may still be reading it on its own
  // thread.
  const bool matches = trailer.Matches();
  // The trailer's verdict comes first: a file that changed since it was written says so,
  // whatever its bytes happen to hold.
  if (!matches) problem = "its trailer does not match";
  // Fail() also resets the pointers set above, which would otherwise outlive the caller's image.
  if (problem != nullptr) return Fail(problem);
  // Moving the image hands over its buffer or mapping without relocating the bytes, so the
  // pointers stay valid.
  m_image = std::move(image);
  size_t last = m_count[kSha256];
  // Any-size entries sort last: with 10 entries and a lower bound of 7, there are 3.
  m_anySize = last - LowerBound(kSha256, kAnySize, nullptr);
  return true;
}

bool HashDb::CheckEntries(Kind kind) {
  unsigned digestSize = DigestSize(kind);
  unsigned entrySize = EntrySize(kind);
  const uint8_t* previous = nullptr;
  for (size_t i = 0; i < m_count[kind]; ++i) {
    const uint8_t* e = m_entries[kind] + i * entrySize;
    uint64_t size = GetLe64(e);
    if (size == 0 || (size == kAnySize && kind != kSha256)) return false;
    // Equal neighbours are refused too; the binary search relies on this strict order.
    if (previous != nullptr && Compare(previous, size, e + 8, digestSize) >= 0) return false;
    previous = e;
    uint32_t first = GetLe32(e + 8 + digestSize);
    uint32_t second = GetLe32(e + 12 + digestSize);
    uint32_t third = GetLe32(e + 16 + digestSize);
    if (first >= m_names) return false;
    if (second != kNoPart && second >= m_names) return false;
    // A third part needs a second, since Name() stops at the first absent part.
    if (third != kNoPart && (third >= m_names || second == kNoPart)) return false;
  }
  return true;
}

// `index` is not checked, and the digest points into the image, so the entry must not be used
// after a Clear() or a new load.
HashDb::Entry HashDb::At(Kind kind, size_t index) const {
  const uint8_t* e = m_entries[kind] + index * EntrySize(kind);
  Entry entry;
  entry.size = GetLe64(e);
  entry.digest = e + 8;
  for (int k = 0; k < 3; ++k) entry.part[k] = GetLe32(e + 8 + DigestSize(kind) + 4 * k);
  return entry;
}

// Gives the first entry not below the key, or the count when there is none. For sizes 10, 20, 20,
// 30 and key 20 without a digest, `high` falls to 2, then 1, `low` rises to 1, and the result is
// 1.
size_t HashDb::LowerBound(Kind kind, uint64_t size, const uint8_t* digest) const {
  size_t low = 0, high = m_count[kind];
  unsigned entrySize = EntrySize(kind);
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (Compare(m_entries[kind] + middle * entrySize, size, digest, DigestSize(kind)) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

unsigned HashDb::DigestsFor(uint64_t size) const {
  unsigned wanted = 0;
  for (Kind kind : {kMd5, kSha256}) {
    size_t at = LowerBound(kind, size, nullptr);
    if (at < m_count[kind] && GetLe64(m_entries[kind] + at * EntrySize(kind)) == size) wanted |= 1u << kind;
  }
  // An any-size entry can match a file of whatever size, so SHA-256 is then always needed.
  if (m_anySize > 0) wanted |= 1u << kSha256;
  return wanted;
}

// Looks under the exact size first, then among the any-size entries, so an entry with the file's
// own size wins. Gives the index for At(), or -1.
int64_t HashDb::Find(Kind kind, uint64_t size, const uint8_t* digest) const {
  for (uint64_t wanted : {size, kAnySize}) {
    if (wanted == kAnySize && (kind != kSha256 || m_anySize == 0)) break;
    size_t at = LowerBound(kind, wanted, digest);
    if (at < m_count[kind] && Compare(m_entries[kind] + at * EntrySize(kind), wanted, digest, DigestSize(kind)) == 0)
      return static_cast<int64_t>(at);
    // Reached after the any-size pass, or when `size` itself equals `kAnySize`, where a second
    // pass would repeat the first.
    if (wanted == kAnySize) break;
  }
  return -1;
}

std::string_view HashDb::NameText(uint32_t index) const {
  const uint8_t* record = m_nameRecords + static_cast<size_t>(index) * NameRecord::kFileSize;
  return NameRecord::TextAt(reinterpret_cast<const char*>(record));
}

// Joins the parts with dots up to the first absent one: records "A" and "B" with no third part
// give "A.B".
std::u16string HashDb::Name(const Entry& entry) const {
  std::u16string name;
  for (int k = 0; k < 3 && entry.part[k] != kNoPart && entry.part[k] < m_names; ++k) {
    if (k > 0) name += u'.';
    name += handset::AnsiToWide(NameText(entry.part[k]));
  }
  return name;
}
