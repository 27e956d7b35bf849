// Loading TarvelDbHash.dat and looking files up in it: damage of every shape, sizes that
// decide whether a file is hashed, the any-size entries, and the names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "CIOFile.h"
#include "Crc32.h"
#include "EngineTestSupport.h"
#include "HashDb.h"
#include "HashFiles.h"
#include "LittleEndian.h"

using namespace enginetest;
using handset::testing::HashDbImage;

namespace {

// Makes a digest of one repeated byte, so tests can rebuild it with a memset. Only
// DigestSize(kind) bytes are filled, 16 for MD5 and 32 for SHA-256.
kvsig::HashSignature Signature(HashDb::Kind kind, uint64_t size, uint8_t fill, const std::string& name) {
  kvsig::HashSignature s;
  s.kind = kind;
  s.size = size;
  std::memset(s.digest, fill, HashDb::DigestSize(kind));
  s.name = name;
  return s;
}

// Puts a CRC of the body into the trailer again, after a change made on purpose.
void Reseal(std::vector<uint8_t>& image) {
  // Only the first four bytes of the trailer are rewritten; the rest are not covered by the check.
  // The image must hold at least kTrailerSize bytes, or the subtraction wraps; the shortest one
  // resealed here has 20, which leaves a body of 4.
  uint32_t crc = 0;
  ComputeCrc32(image.data(), image.size() - kTrailerSize, crc);
  PutLe32(image.data() + image.size() - kTrailerSize, crc);
}

// Two MD5 entries, then two SHA-256 entries of which the second is of any size.
const std::vector<kvsig::HashSignature> kFour = {
    Signature(HashDb::kMd5, 100, 0x11, "Worm.Cabir.a"),
    Signature(HashDb::kMd5, 200, 0x22, "Trojan.Skuller.b"),
    Signature(HashDb::kSha256, 100, 0x33, "Eicar"),
    Signature(HashDb::kSha256, HashDb::kAnySize, 0x44, "Any.Size"),
};
// Entries start right behind the header. One begins with its size in 8 bytes, then the digest,
// then three name parts of 4 bytes: 8 + 16 + 12 = 36 for MD5. So kMd5At + 9 in the cases below is
// a digest byte.
constexpr size_t kMd5At = HashDb::kHeaderSize;
// The SHA-256 entries follow the two MD5 entries of kFour, so this offset is right only for an
// image made from that list. In such an entry the digest ends at 8 + 32 = 40, which puts the name
// parts at 40, 44 and 48.
constexpr size_t kShaAt = kMd5At + 2 * 36;

// Applies one change at a time to a good image and expects the same verdict from a load out of
// memory and a load out of a file.
TEST(HashDbTest, LoadRefusesEveryShapeOfDamage) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    // Set where the damage has to be noticed by a check of the structure: with the old CRC the
    // load would fail at the trailer and prove nothing about that check. The two unsealed changes
    // test the trailer itself, whose bytes 4 to 15 may hold anything.
    bool reseal;
    bool loads;
  } cases[] = {
      {"as written", [](std::vector<uint8_t>&) {}, false, true},
      {"a byte of an entry changed", [](std::vector<uint8_t>& v) { v[kMd5At + 9] ^= 1; }, false, false},
      {"trailer bytes 4 to 15 changed", [](std::vector<uint8_t>& v) { v[v.size() - 5] ^= 0xFF; }, false, true},
      {"another magic", [](std::vector<uint8_t>& v) { v[0] = 'X'; }, true, false},
      {"another version", [](std::vector<uint8_t>& v) { PutLe32(v.data() + 8, 2); }, true, false},
      {"one MD5 entry more than the file holds", [](std::vector<uint8_t>& v) { PutLe32(v.data() + 12, 3); }, true, false},
      {"one name record fewer than the file holds", [](std::vector<uint8_t>& v) { PutLe32(v.data() + 20, GetLe32(v.data() + 20) - 1); }, true, false},
      {"a header count so large that its product wraps",
       [](std::vector<uint8_t>& v) { PutLe32(v.data() + 16, 0xFFFFFFFF); }, true, false},
      {"MD5 entries out of order",
       [](std::vector<uint8_t>& v) { std::swap_ranges(v.begin() + kMd5At, v.begin() + kMd5At + 36, v.begin() + kMd5At + 36); },
       true, false},
      {"the same MD5 entry twice",
       [](std::vector<uint8_t>& v) { std::copy(v.begin() + kMd5At, v.begin() + kMd5At + 36, v.begin() + kMd5At + 36); },
       true, false},
      {"size 0", [](std::vector<uint8_t>& v) { PutLe64(v.data() + kMd5At, 0); }, true, false},
      {"an MD5 entry of any size", [](std::vector<uint8_t>& v) { PutLe64(v.data() + kMd5At + 36, HashDb::kAnySize); }, true, false},
      {"a name part beyond the records", [](std::vector<uint8_t>& v) { PutLe32(v.data() + kShaAt + 40, 1000); }, true, false},
      {"a third part without a second",
       [](std::vector<uint8_t>& v) {
         // The second part is marked absent while the third points at record 0, which exists, so
         // the refusal can only come from the gap between them.
         PutLe32(v.data() + kShaAt + 44, HashDb::kNoPart);
         PutLe32(v.data() + kShaAt + 48, 0);
       },
       true, false},
      {"cut after the header", [](std::vector<uint8_t>& v) { v.resize(HashDb::kHeaderSize + kTrailerSize); }, true, false},
      {"shorter than its header", [](std::vector<uint8_t>& v) { v.resize(20); }, true, false},
  };
  fs::path dir = MakeTempDir("hashdb");
  for (const Case& c : cases) {
    // A new image for every case, so that changes do not add up.
    std::vector<uint8_t> image = HashDbImage(kFour);
    c.change(image);
    if (c.reseal) Reseal(image);
    HashDb db;
    EXPECT_EQ(db.Load(image.data(), image.size()), c.loads) << c.what;
    // The store's file, mapped, gives the same verdict as the bytes.
    WriteBytes(dir / "TarvelDbHash.dat", image);
    CIOFile file;
    ASSERT_TRUE(file.Open(U16(dir / "TarvelDbHash.dat"), u"r"));
    // A second object, so its verdict cannot lean on what the load from memory left behind. It is
    // declared after file and so is destroyed before it.
    HashDb mapped;
    EXPECT_EQ(mapped.Load(file), c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(db.Count(HashDb::kMd5), 2u) << c.what;
      EXPECT_EQ(db.Count(HashDb::kSha256), 2u) << c.what;
      EXPECT_STREQ(db.Problem(), "") << c.what;
    } else {
      // A damaged file leaves nothing that a scan could match.
      EXPECT_EQ(db.Count(), 0u) << c.what;
      EXPECT_EQ(db.DigestsFor(100), 0u) << c.what;
      // Problem() is the empty string after a good load and holds a text after a refused one.
      EXPECT_STRNE(db.Problem(), "") << c.what;
    }
  }
  RemoveTree(dir);

  // An empty database is a database.
  std::vector<uint8_t> empty = HashDbImage({});
  HashDb db;
  ASSERT_TRUE(db.Load(empty.data(), empty.size()));
  EXPECT_EQ(db.Count(), 0u);
  EXPECT_EQ(db.DigestsFor(1), 0u);
}

TEST(HashDbTest, OnlyListedSizesAreHashedAndOnlyTheirDigestsMatch) {
  // Leaves out the entry of any size, which would make SHA-256 wanted for every size and hide the
  // effect of the listed ones.
  std::vector<uint8_t> image = HashDbImage({kFour[0], kFour[1], kFour[2]});
  HashDb db;
  ASSERT_TRUE(db.Load(image.data(), image.size()));
  // Long enough for both kinds; an MD5 lookup compares the first 16 bytes.
  uint8_t digest[32];
  std::memset(digest, 0x11, sizeof digest);
  // DigestsFor answers with a bit mask in which a kind's value is its bit number. Size 100 is
  // listed for both kinds and gives both bits, size 200 only for MD5.
  const unsigned md5 = 1u << HashDb::kMd5, sha = 1u << HashDb::kSha256;
  EXPECT_EQ(db.DigestsFor(100), md5 | sha);
  EXPECT_EQ(db.DigestsFor(200), md5);
  EXPECT_EQ(db.DigestsFor(99), 0u);
  EXPECT_EQ(db.DigestsFor(101), 0u);
  EXPECT_EQ(db.Find(HashDb::kMd5, 100, digest), 0);
  EXPECT_EQ(db.Find(HashDb::kMd5, 200, digest), -1);  // that digest is listed with size 100
  EXPECT_EQ(db.Find(HashDb::kSha256, 100, digest), -1);
  std::memset(digest, 0x33, sizeof digest);
  // The index counts within one kind: this entry is the third of the list but the first of
  // SHA-256, hence 0. A lookup without a match gives -1.
  EXPECT_EQ(db.Find(HashDb::kSha256, 100, digest), 0);
  EXPECT_EQ(db.Find(HashDb::kSha256, 5000, digest), -1);

  // An entry of any size makes every file's SHA-256 wanted, and matches at every size.
  image = HashDbImage(kFour);
  // Loading into the same object replaces its content; the old image had one SHA-256 entry and
  // this one has two.
  ASSERT_TRUE(db.Load(image.data(), image.size()));
  EXPECT_EQ(db.DigestsFor(99), sha);
  EXPECT_EQ(db.DigestsFor(200), md5 | sha);
  std::memset(digest, 0x44, sizeof digest);
  for (uint64_t size : {uint64_t{1}, uint64_t{100}, uint64_t{1} << 40}) {
    // Entry 1 of the SHA-256 entries is the one of any size, behind the entry for size 100. It
    // must be found even at size 100, where an entry with a real size but another digest exists.
    EXPECT_EQ(db.Find(HashDb::kSha256, size, digest), 1) << size;
  }
  EXPECT_EQ(db.Find(HashDb::kMd5, 100, digest), -1);  // any size is for SHA-256 only
}

// Compares DigestsFor and Find with a plain loop over all entries. The loop reads them back
// through At, since Find's indexes refer to the loaded order and not to the order in which they
// were made.
TEST(HashDbTest, LookupsAgreeWithASearchOfEveryEntry) {
  // Random databases with many entries of few sizes, so sizes and digests collide often.
  std::mt19937_64 random(29);
  for (int round = 0; round < 20; ++round) {
    std::vector<kvsig::HashSignature> signatures;
    size_t n = 1 + random() % 300;
    for (size_t i = 0; i < n; ++i) {
      auto kind = static_cast<HashDb::Kind>(random() % 2);
      // Sizes run from 1 to 20, and about one SHA-256 entry in sixteen is of any size. MD5 must
      // not get that size, because the loader refuses it.
      uint64_t size = random() % 16 == 0 && kind == HashDb::kSha256 ? HashDb::kAnySize : 1 + random() % 20;
      kvsig::HashSignature s = Signature(kind, size, static_cast<uint8_t>(random() % 8), "N.x." + std::to_string(i));
      // With 8 fill bytes and 3 values here there are only 24 digests per kind, so the same digest
      // turns up under several sizes, and lookups have to tell those entries apart.
      s.digest[5] = static_cast<uint8_t>(random() % 3);
      signatures.push_back(s);
    }
    std::vector<uint8_t> image = HashDbImage(signatures);
    HashDb db;
    ASSERT_TRUE(db.Load(image.data(), image.size()));
    // Goes to 22, past the largest listed size of 20, so at the last two sizes only entries of any
    // size can match.
    for (uint64_t size = 1; size <= 22; ++size) {
      unsigned wanted = 0;
      for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
        for (size_t i = 0; i < db.Count(kind); ++i) {
          uint64_t entrySize = db.At(kind, i).size;
          if (entrySize == size || entrySize == HashDb::kAnySize) wanted |= 1u << kind;
        }
      }
      EXPECT_EQ(db.DigestsFor(size), wanted) << round << " " << size;
      for (HashDb::Kind kind : {HashDb::kMd5, HashDb::kSha256}) {
        for (uint8_t fill = 0; fill < 8; ++fill) {
          for (uint8_t fifth = 0; fifth < 3; ++fifth) {
            uint8_t digest[32];
            std::memset(digest, fill, sizeof digest);
            digest[5] = fifth;
            int64_t exact = -1, any = -1;
            for (size_t i = 0; i < db.Count(kind); ++i) {
              HashDb::Entry e = db.At(kind, i);
              if (std::memcmp(e.digest, digest, HashDb::DigestSize(kind)) != 0) continue;
              if (e.size == size) exact = static_cast<int64_t>(i);
              if (e.size == HashDb::kAnySize) any = static_cast<int64_t>(i);
            }
            // An entry with the exact size wins over one of any size. If a digest is listed at
            // index 3 for size 7 and at index 90 for any size, Find gives 3 for size 7 and 90 for
            // size 8.
            EXPECT_EQ(db.Find(kind, size, digest), exact >= 0 ? exact : any) << round << " " << size;
          }
        }
      }
    }
  }
}

// An entry refers to its name through at most three parts, so the cases include names with fewer
// and with more dotted pieces, with empty pieces, and with text outside ASCII. Each must come back
// letter for letter.
TEST(HashDbTest, NamesComeBackAsImported) {
  struct Case {
    const char* name;
  } cases[] = {{"Worm.Cabir.a"}, {"Eicar-Test-Signature"}, {"Two.Parts"}, {"Win.Trojan.Agent-1.0.UNOFFICIAL"},
               {"Trailing."}, {"a..b"}, {"病毒.测试.样本"}};
  for (const Case& c : cases) {
    kvsig::HashSignature s;
    std::string problem;
    std::string line = "44d88612fea8a8f36de82e1278abb02f:68:" + std::string(c.name);
    ASSERT_EQ(kvsig::ParseHashLine(line, s, problem), kvsig::HashLine::kSignature) << c.name << ": " << problem;
    // The second entry shares the kind and size, so the right name comes back only if the digest
    // decides.
    std::vector<uint8_t> image = HashDbImage({s, Signature(HashDb::kMd5, 68, 0x01, "Worm.Cabir.b")});
    HashDb db;
    ASSERT_TRUE(db.Load(image.data(), image.size())) << c.name;
    int64_t at = db.Find(HashDb::kMd5, 68, s.digest);
    ASSERT_GE(at, 0) << c.name;
    // Find's result is an index for At, and the entry it yields is what Name needs to put the
    // parts together again.
    EXPECT_EQ(handset::Utf16ToUtf8(db.Name(db.At(HashDb::kMd5, static_cast<size_t>(at)))), c.name);
  }
}

}  // namespace
