// Hash list lines and the writer of TarvelDbHash.dat.
#include "HashList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

#include "DbWriter.h"
#include "LittleEndian.h"
#include "NameRecord.h"
#include "handset/Text.h"

namespace kvsig {

namespace {

// Turns hash list lines into signatures and gathers signatures into one sorted database image.
// ParseHashLine checks a line field by field and fills a HashSignature; HashDbBuilder takes these
// through Add and the entries of a loaded database through AddDatabase. Both end in Put, which
// keeps one entry per key, so entries added later rename earlier ones. Image then sorts positions
// rather than the entries themselves, because m_index refers to entries by position.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence's length: 110xxxxx is 2 bytes, 1110xxxx 3,
    // 11110xxx 4. A stray continuation byte or a byte from 0xF8 up gives 0 and is refused.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
    uint32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next >> 6) != 2) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Smallest code point each length may carry. C0 80 decodes to 0, below 0x80, so it is refused
    // as overlong.
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

bool SplitHashName(std::string_view name, std::vector<std::string_view>& parts, std::string* problem) {
  parts.clear();
  // Cutting at the byte '.' is sound in code page 936, whose second bytes start at 0x40. "a.b.c.d"
  // gives "a", "b" and "c.d".
  size_t first = name.find('.');
  size_t second = first == std::string_view::npos ? first : name.find('.', first + 1);
  parts.push_back(name.substr(0, first));
  // Without a second dot the count is far larger than the rest of the name, and substr cuts it to
  // what is there.
  if (first != std::string_view::npos) parts.push_back(name.substr(first + 1, second - first - 1));
  if (second != std::string_view::npos) parts.push_back(name.substr(second + 1));
  for (std::string_view part : parts) {
    // The limit counts bytes in the code page, so a two-byte character uses up two of them.
    if (part.size() > NameRecord::kTextSize) {
      if (problem) *problem = "the name part \"" + handset::Utf16ToUtf8(handset::AnsiToWide(part)) + "\" is longer than 32 bytes";
      return false;
    }
  }
  return true;
}

HashLine ParseHashLine(std::string_view line, HashSignature& out, std::string& problem) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The blank test must come first: it also catches an empty line, on which front() may not be
  // called.
  if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == '#') return HashLine::kSkipped;

  size_t firstColon = line.find(':');
  size_t secondColon = firstColon == std::string_view::npos ? firstColon : line.find(':', firstColon + 1);
  if (secondColon == std::string_view::npos) {
    problem = "expected HASH:SIZE:NAME";
    return HashLine::kDamaged;
  }
  std::string_view hash = line.substr(0, firstColon);
  std::string_view size = line.substr(firstColon + 1, secondColon - firstColon - 1);
  std::string_view name = line.substr(secondColon + 1);

  // Checking the digits before the count keeps HexDigit's -1 out of the arithmetic below. An empty
  // hash passes this loop and fails on its count of 0 digits.
  for (char c : hash) {
    if (HexDigit(c) < 0) {
      problem = "the hash is not hexadecimal";
      return HashLine::kDamaged;
    }
  }
  if (hash.size() == 2 * HashDb::DigestSize(HashDb::kMd5)) {
    out.kind = HashDb::kMd5;
  } else if (hash.size() == 2 * HashDb::DigestSize(HashDb::kSha256)) {
    out.kind = HashDb::kSha256;
  } else {
    problem = "the hash has " + std::to_string(hash.size()) + " digits: an MD5 hash has 32, a SHA-256 hash 64";
    return HashLine::kDamaged;
  }
  // An MD5 digest fills only the front of the array, and Key's equality compares the whole of it,
  // so the rest has to be zero.
  std::memset(out.digest, 0, sizeof out.digest);
  for (size_t i = 0; i < hash.size() / 2; ++i) {
    out.digest[i] = static_cast<uint8_t>(HexDigit(hash[2 * i]) * 16 + HexDigit(hash[2 * i + 1]));
  }

  if (size == "*") {
    if (out.kind != HashDb::kSha256) {
      problem = "any size (\"*\") is allowed only with a SHA-256 hash";
      return HashLine::kDamaged;
    }
    out.size = HashDb::kAnySize;
  } else {
    uint64_t value = 0;
    // The largest size is one below the mark of any size.
    constexpr uint64_t kLargest = HashDb::kAnySize - 1;
    if (size.empty()) {
      problem = "the size is missing";
      return HashLine::kDamaged;
    }
    for (char c : size) {
      if (c < '0' || c > '9') {
        problem = "the size is not a number of bytes";
        return HashLine::kDamaged;
      }
      auto digit = static_cast<uint64_t>(c - '0');
      // Tests for overflow before multiplying. After 1844674407370955161 a digit 4 still fits,
      // since (kLargest - 4) / 10 is that same number; a digit 5 gives a limit one lower and is
      // refused.
      if (value > (kLargest - digit) / 10) {
        problem = "the size is too large";
        return HashLine::kDamaged;
      }
      value = value * 10 + digit;
    }
    // Tests the value, not the text, so "000" is refused too, while "0068" reads as 68.
    if (value == 0) {
      problem = "size 0: the hash of an empty file would name every empty file";
      return HashLine::kDamaged;
    }
    out.size = value;
  }

  if (name.empty()) {
    problem = "the name is missing";
    return HashLine::kDamaged;
  }
  if (name.find(':') != std::string_view::npos) {
    problem = "expected HASH:SIZE:NAME, found more fields (a name has no colon)";
    return HashLine::kDamaged;
  }
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      problem = "the name has a control character";
      return HashLine::kDamaged;
    }
  }
  if (!IsUtf8(name)) {
    problem = "the name is not UTF-8 text";
    return HashLine::kDamaged;
  }
  bool lossy = false;
  out.name = handset::WideToAnsi(handset::Utf8ToUtf16(name), &lossy);
  if (lossy) {
    problem = "the name has characters outside code page 936";
    return HashLine::kDamaged;
  }
  // Only the length check matters here; the parts are dropped and Add cuts the name again. On any
  // damaged line `out` may be partly filled, so callers use it only after kSignature.
  std::vector<std::string_view> parts;
  if (!SplitHashName(out.name, parts, &problem)) return HashLine::kDamaged;
  return HashLine::kSignature;
}

bool HashDbBuilder::Key::operator==(const Key& other) const {
  return kind == other.kind && size == other.size && std::memcmp(digest, other.digest, sizeof digest) == 0;
}

size_t HashDbBuilder::KeyHash::operator()(const Key& key) const {
  // Digests are evenly spread already: their first bytes make the hash.
  uint64_t head = 0;
  std::memcpy(&head, key.digest, sizeof head);
  // Mixing in the size spreads entries that share a digest but differ in size.
  return static_cast<size_t>(head ^ (key.size * 0x9E3779B97F4A7C15ull) ^ key.kind);
}

// New keys are appended and known ones only get their name replaced. Entries are never removed or
// moved to another position, so the positions in m_index stay right.
bool HashDbBuilder::Put(const Key& key, std::string parts) {
  auto [it, added] = m_index.emplace(key, m_entries.size());
  if (!added) {
    m_entries[it->second].parts = std::move(parts);
    return false;
  }
  m_entries.push_back({key, std::move(parts)});
  // Counted only for new keys, because Image takes the header's entry counts and the file length
  // from here.
  ++m_kindCount[key.kind];
  return true;
}

void HashDbBuilder::AddDatabase(const HashDb& db) {
  for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
    for (size_t i = 0; i < db.Count(kind); ++i) {
      HashDb::Entry e = db.At(kind, i);
      // The empty braces zero the digest, as equality needs for an MD5 key, of which only the
      // first bytes are copied.
      Key key{kind, e.size, {}};
      std::memcpy(key.digest, e.digest, HashDb::DigestSize(kind));
      std::string parts;
      for (int k = 0; k < 3 && e.part[k] != HashDb::kNoPart; ++k) (parts += db.NameText(e.part[k])) += '\0';
      Put(key, std::move(parts));
    }
  }
}

bool HashDbBuilder::Add(const HashSignature& signature) {
  Key key{signature.kind, signature.size, {}};
  std::memcpy(key.digest, signature.digest, sizeof key.digest);
  std::vector<std::string_view> split;
  SplitHashName(signature.name, split, nullptr);
  std::string parts;
  // "Win.Test" is kept as "Win", zero, "Test", zero. A zero byte can end a part because
  // ParseHashLine refuses control characters in names.
  for (std::string_view part : split) (parts += part) += '\0';
  return Put(key, std::move(parts));
}

bool HashDbBuilder::Image(std::vector<uint8_t>& image, std::string* problem) const {
  std::vector<size_t> order(m_entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // No two entries have equal keys, so this order is total and std::sort can give only one result.
  // Entries of any size come last in their kind, as kAnySize is above every size a line can state.
  std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    const Key& x = m_entries[a].key;
    const Key& y = m_entries[b].key;
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.size != y.size) return x.size < y.size;
    return std::memcmp(x.digest, y.digest, HashDb::DigestSize(x.kind)) < 0;
  });

  // Name records are shared by every entry whose name has the same part, and numbered in
  // the entries' order, so the same signatures always make the same file.
  std::unordered_map<std::string_view, uint32_t> records;
  // These views, like the keys of `records`, point into the entries' own strings, which must not
  // change until the names are copied out.
  std::vector<std::string_view> names;
  // Indexed by an entry's position in m_entries, not by its sorted place; parts a name lacks stay
  // kNoPart.
  std::vector<uint32_t> indices(3 * m_entries.size(), HashDb::kNoPart);
  for (size_t i : order) {
    std::string_view parts = m_entries[i].parts;
    // Stops when the text is used up, not at an empty part: "a..b" has three parts, and the empty
    // one gets a record as well.
    for (int k = 0; k < 3 && !parts.empty(); ++k) {
      size_t end = parts.find('\0');
      std::string_view part = parts.substr(0, end);
      parts.remove_prefix(end + 1);
      // For "Win.A" and then "Win.B" the records are Win 0, A 1 and B 2, and the entries refer to
      // 0, 1 and 0, 2.
      auto [it, added] = records.emplace(part, static_cast<uint32_t>(names.size()));
      if (added) names.push_back(part);
      indices[3 * i + k] = it->second;
    }
  }

  uint64_t length = HashDb::kHeaderSize + Count(HashDb::kMd5) * HashDb::EntrySize(HashDb::kMd5) +
                    Count(HashDb::kSha256) * HashDb::EntrySize(HashDb::kSha256) +
                    uint64_t{names.size()} * NameRecord::kFileSize + kTrailerSize;
  if (length > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    if (problem) *problem = "the hash database would be larger than the 2 GiB a handset file can hold";
    return false;
  }
  // The trailer's bytes are left out here because AppendTrailer adds them. The zero fill also pads
  // names shorter than their record.
  image.assign(static_cast<size_t>(length) - kTrailerSize, 0);
  uint8_t* p = image.data();
  std::memcpy(p, "KVHASHDB", 8);
  PutLe32(p + 8, HashDb::kVersion);
  PutLe32(p + 12, static_cast<uint32_t>(Count(HashDb::kMd5)));
  PutLe32(p + 16, static_cast<uint32_t>(Count(HashDb::kSha256)));
  PutLe32(p + 20, static_cast<uint32_t>(names.size()));
  p += HashDb::kHeaderSize;
  // Has to follow the same `order` as the numbering above, with each entry's indexes looked up by
  // its position i.
  for (size_t i : order) {
    const Key& key = m_entries[i].key;
    unsigned digestSize = HashDb::DigestSize(key.kind);
    PutLe64(p, key.size);
    std::memcpy(p + 8, key.digest, digestSize);
    for (int k = 0; k < 3; ++k) PutLe32(p + 8 + digestSize + 4 * k, indices[3 * i + k]);
    p += HashDb::EntrySize(key.kind);
  }
  for (std::string_view name : names) {
    std::memcpy(p, name.data(), name.size());
    p += NameRecord::kFileSize;
  }
  AppendTrailer(image);
  return true;
}

}  // namespace kvsig
