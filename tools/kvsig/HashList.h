// Reading hash lists (lines HASH:SIZE:NAME of MD5 or SHA-256 digests) and writing the hash
// database TarvelDbHash.dat from them, for kvsig and the tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "HashDb.h"

namespace kvsig {

// One hash signature as a list line gives it.
struct HashSignature {
  HashDb::Kind kind = HashDb::kMd5;
  uint64_t size = 0;  // HashDb::kAnySize for "*"
  uint8_t digest[HashDb::kMaxDigest] = {};
  std::string name;   // in the handset's ANSI code page
};

enum class HashLine { kSignature, kSkipped, kDamaged };

// Reads one line of a hash list, without its line feed (a carriage return before it is
// dropped here). Blank lines and lines starting with "#" are skipped. A signature line is
// HASH:SIZE:NAME: 32 hexadecimal digits of an MD5 or 64 of a SHA-256 digest, in either
// case; the file's size in bytes, at least 1, or "*" for any size (SHA-256 only); a name
// of UTF-8 text without control characters or colons, whose dot-separated parts (the
// third takes everything after the second dot) fit a name record each in code page 936.
// A damaged line gets a reason in `problem`.
HashLine ParseHashLine(std::string_view line, HashSignature& out, std::string& problem);

// The parts of a name in the ANSI code page, split at its first two dots; false, with a
// reason, when a part is longer than a name record holds.
bool SplitHashName(std::string_view name, std::vector<std::string_view>& parts, std::string* problem);

// A hash database being built: every signature once per kind, size and digest, the
// latest name standing. The names of a database added keep their parts as they are.
class HashDbBuilder {
 public:
  // Adds every entry of a loaded database.
  void AddDatabase(const HashDb& db);
  // Adds one signature (a name that ParseHashLine accepted), or gives an earlier one with
  // the same kind, size and digest this one's name. True when the signature was new.
  bool Add(const HashSignature& signature);

  size_t Count() const { return m_entries.size(); }
  size_t Count(HashDb::Kind kind) const { return m_kindCount[kind]; }
  // The file image, entries sorted and names shared by part; false, with a reason, when it
  // would be too large for the handset to load.
  bool Image(std::vector<uint8_t>& image, std::string* problem) const;

 private:
  struct Key {
    HashDb::Kind kind;
    uint64_t size;
    uint8_t digest[HashDb::kMaxDigest];
    bool operator==(const Key& other) const;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const;
  };
  struct Entry {
    Key key;
    std::string parts;  // the name's parts in the ANSI code page, each ended by a zero byte
  };

  bool Put(const Key& key, std::string parts);

  std::vector<Entry> m_entries;
  std::unordered_map<Key, size_t, KeyHash> m_index;
  size_t m_kindCount[HashDb::kKinds] = {};
};

}  // namespace kvsig
