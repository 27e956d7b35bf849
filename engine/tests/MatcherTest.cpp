// Matching files against signatures, through the index and signature by signature, and
// composing virus names.
#include <gtest/gtest.h>

#include <random>

#include "CIOFile.h"
#include "Crc32.h"
#include "EngineTestSupport.h"
#include "Matcher.h"
#include "SampleCache.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"

using namespace enginetest;

namespace {

uint32_t Crc(const std::vector<uint8_t>& data, size_t offset, size_t n) {
  uint32_t crc = 0;
  ComputeCrc32(data.data() + offset, n, crc);
  return crc;
}

// A signature whose four regions sample `data` at `offsets` with samples of n bytes.
SignatureRecord SignatureOf(const std::vector<uint8_t>& data, std::array<uint32_t, 4> offsets, size_t n) {
  SignatureRecord r;
  for (int k = 0; k < 4; ++k) {
    r.regions[k].offset = offsets[k];
    r.regions[k].crc = offsets[k] + n <= data.size() && n > 0 ? Crc(data, offsets[k], n) : 0;
  }
  return r;
}

class MatcherTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("matcher"); }
  void TearDown() override { RemoveTree(dir_); }

  void LoadDb(const std::vector<SignatureRecord>& records, SignatureDb& db) {
    WriteBytes(dir_ / "TarvelDb.dat", kvsig::SignatureFileImage(records, static_cast<int32_t>(records.size())));
    CIOFile f;
    ASSERT_TRUE(f.Open(U16(dir_ / "TarvelDb.dat"), u"r"));
    ASSERT_TRUE(db.Load(f));
  }
  // Matches `data` as a file against `db` both ways; they must agree.
  int32_t MatchBoth(const std::vector<uint8_t>& data, const SignatureDb& db) {
    WriteBytes(dir_ / "scanned", data);
    CIOFile f;
    EXPECT_TRUE(f.Open(U16(dir_ / "scanned"), u"r"));
    int32_t plain = MatchInOrder(f, db);
    int32_t indexed = db.Match(f, cache_);
    EXPECT_EQ(indexed, plain) << "file of " << data.size() << " bytes";
    return indexed;
  }
  fs::path dir_;
  SampleCache cache_;
};

TEST_F(MatcherTest, SampleLengthFollowsFileLength) {
  std::vector<uint8_t> file64 = RandomBytes(64, 1), file40 = RandomBytes(40, 2);
  std::vector<uint8_t> file3 = RandomBytes(3, 3), file100 = RandomBytes(100, 4);
  SignatureRecord allZero;  // four expected CRCs of 0 at offset 0
  SignatureDb db;
  LoadDb({
             SignatureOf(file40, {0, 5, 10, 20}, 16),   // 0: 16-byte samples of the 40-byte file
             SignatureOf(file40, {0, 5, 10, 20}, 10),   // 1: 10-byte samples
             SignatureOf(file100, {0, 1, 50, 84}, 16),  // 2: last sample at L - 16
             allZero,                                   // 3
         },
         db);
  EXPECT_EQ(MatchBoth(file40, db), 1);   // sampled with 10 bytes: signature 0 does not match
  EXPECT_EQ(MatchBoth(file100, db), 2);
  EXPECT_EQ(MatchBoth(file3, db), 3);    // n = 0: every CRC is 0
  EXPECT_EQ(MatchBoth({}, db), 3);
  EXPECT_EQ(MatchBoth(file64, db), -1);
}

TEST_F(MatcherTest, SamplesPastTheEndHaveCrcZero) {
  std::vector<uint8_t> data = RandomBytes(200, 5);
  SignatureRecord lastWhole = SignatureOf(data, {0, 10, 20, 184}, 16);  // L - 16
  SignatureRecord oneOver = SignatureOf(data, {0, 10, 20, 185}, 16);    // L - 15: CRC 0
  SignatureRecord wrongOver = oneOver;
  wrongOver.regions[3].crc = Crc(data, 184, 16);  // expecting data there does not match
  SignatureRecord farOut = SignatureOf(data, {0, 10, 20, 0x90000000u}, 16);  // beyond 2^31
  SignatureRecord farOutWrong = farOut;
  farOutWrong.regions[3].crc = Crc(data, 20, 16);  // what a read at the last position would give

  struct Case {
    const char* what;
    SignatureRecord signature;
    bool matches;
  } cases[] = {
      {"last whole sample", lastWhole, true},
      {"one byte over: CRC 0", oneOver, true},
      {"one byte over, expecting data", wrongOver, false},
      {"offset beyond 2^31: CRC 0", farOut, true},
      {"offset beyond 2^31, expecting the previous sample", farOutWrong, false},
  };
  for (const Case& c : cases) {
    SignatureDb db;
    LoadDb({c.signature}, db);
    EXPECT_EQ(MatchBoth(data, db), c.matches ? 0 : -1) << c.what;
  }
}

TEST_F(MatcherTest, FirstMatchByIndexWins) {
  std::vector<uint8_t> data = RandomBytes(5000, 6);
  SignatureRecord a = SignatureOf(data, {0, 1024, 2048, 4000}, 16);
  SignatureRecord b = SignatureOf(data, {100, 200, 300, 400}, 16);
  SignatureRecord miss = a;
  miss.regions[2].crc ^= 1;
  SignatureDb db;
  LoadDb({miss, b, a, b}, db);
  EXPECT_EQ(MatchBoth(data, db), 1);
  SignatureDb db2;
  LoadDb({miss, miss, a, b}, db2);
  EXPECT_EQ(MatchBoth(data, db2), 2);
}

// The index must give exactly the signature-by-signature result on any database: shared
// and distinct offsets, common CRCs, zero CRCs, offsets past the end.
TEST_F(MatcherTest, IndexAgreesWithPlainMatchingOnRandomDatabases) {
  std::mt19937 rng(42);
  std::vector<std::vector<uint8_t>> files;
  // Lengths around the end of the sample cache's head read (1040 bytes).
  for (size_t length : {0, 2, 3, 4, 7, 40, 63, 64, 65, 300, 1039, 1040, 1041, 1100, 8207, 8208, 8209,
                        9000, 70000}) {
    files.push_back(RandomBytes(length, static_cast<uint32_t>(length) + 11));
  }
  // Files sharing a header, like programs.
  std::vector<uint8_t> header = RandomBytes(1024, 99);
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> f = RandomBytes(3000 + 500 * i, 200 + i);
    std::copy(header.begin(), header.end(), f.begin());
    files.push_back(f);
  }
  for (int round = 0; round < 30; ++round) {
    std::vector<SignatureRecord> records;
    int count = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) {
      const std::vector<uint8_t>& source = files[rng() % files.size()];
      size_t n = std::min<size_t>(16, source.size() / 4);
      if (rng() % 5 == 0) n = rng() % 17;  // a sample length of another file size
      std::array<uint32_t, 4> offsets;
      for (uint32_t& o : offsets) {
        switch (rng() % 5) {
          case 0: o = 0; break;
          case 1: o = 1024; break;
          case 4: o = static_cast<uint32_t>(1016 + rng() % 32); break;  // across the head's end
          case 2: o = source.size() > n ? static_cast<uint32_t>(rng() % (source.size() - n + 1)) : 0; break;
          default: o = static_cast<uint32_t>(source.size() + rng() % 3); break;
        }
      }
      SignatureRecord r = SignatureOf(source, offsets, n);
      if (rng() % 4 == 0) r.regions[rng() % 4].crc ^= 1u << (rng() % 32);
      if (rng() % 10 == 0) r.regions[rng() % 4].crc = 0;
      records.push_back(r);
    }
    SignatureDb db;
    LoadDb(records, db);
    for (const auto& f : files) MatchBoth(f, db);
  }
}

// Past 4096 signatures the index estimates how often keys recur from a subset, past 16384
// it chooses keys on several threads, and a key shared by hundreds of signatures fills one
// bucket; the result must not change.
TEST_F(MatcherTest, IndexAgreesOnLargeDatabases) {
  std::vector<uint8_t> header = RandomBytes(1024, 5);
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> f = RandomBytes(2000 + 997 * i, 300 + i);
    if (i % 2) std::copy(header.begin(), header.end(), f.begin());
    files.push_back(f);
  }
  std::vector<SignatureRecord> records;
  for (uint32_t i = 0; i < 40000; ++i) {
    const std::vector<uint8_t>& f = files[(i * 7) % files.size()];
    uint32_t last = static_cast<uint32_t>(f.size() - 16);
    SignatureRecord r = SignatureOf(f, {0, 1024, (i * 131) % last, last}, 16);
    if (i % 3 != 0) r.regions[(i / 3) % 4].crc ^= 1 + i;  // most are near misses
    records.push_back(r);
  }
  records.insert(records.begin() + 100, 500, records[1]);
  SignatureDb db;
  LoadDb(records, db);
  int matched = 0;
  for (const auto& f : files) matched += MatchBoth(f, db) >= 0;
  EXPECT_EQ(matched, 40);
}

class NamerTest : public MatcherTest {
 protected:
  std::u16string Compose(const std::vector<std::string>& names, int64_t declared,
                         std::array<uint16_t, 3> indices) {
    WriteBytes(dir_ / "TarvelDbInfo.dat",
               kvsig::NameFileImage(names, static_cast<uint16_t>(declared), 0, 0));
    CIOFile f;
    EXPECT_TRUE(f.Open(U16(dir_ / "TarvelDbInfo.dat"), u"r"));
    VirusNameTable table;
    EXPECT_TRUE(table.Load(f));
    SignatureRecord s;
    for (int k = 0; k < 3; ++k) s.nameIndex[k] = indices[k];
    std::u16string out = u"junk";
    EXPECT_TRUE(ComposeVirusName(table, s, out));
    return out;
  }
};

TEST_F(NamerTest, PartsFromTheirRecords) {
  std::vector<std::string> names = {"Worm", "Cabir", "a", std::string(32, 'L')};
  std::string gbk = "\xB2\xA1\xB6\xBE";  // 病毒 in code page 936
  struct Case {
    const char* what;
    std::array<uint16_t, 3> indices;
    int64_t declared;
    std::u16string expected;
  } cases[] = {
      {"three records", {0, 1, 2}, 4, u"Worm.Cabir.a"},
      {"indices 0, 0, 1", {0, 0, 1}, 4, u"Worm..Cabir"},
      {"part 3 repeats part 2", {1, 2, 2}, 4, u"Cabir.a."},
      {"part 3 repeats part 1", {2, 1, 2}, 4, u"a.Cabir."},
      {"all beyond the table", {9, 10, 0xFFFF}, 4, u".."},
      {"index not below the declared count", {0, 1, 2}, 2, u"Worm.Cabir."},
      {"index below the count, record missing", {0, 5, 1}, 10, u"Worm..Cabir"},
      {"32 bytes without a zero", {3, 0, 1}, 4, std::u16string(32, u'L') + u".Worm.Cabir"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compose(names, c.declared, c.indices), c.expected) << c.what;
  }
  EXPECT_EQ(Compose({gbk, "x"}, 2, {0, 1, 5}), u"\u75C5\u6BD2.x.");
}

}  // namespace
