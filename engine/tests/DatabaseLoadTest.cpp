// Loading TarvelDb.dat and TarvelDbInfo.dat: trailer check, counts, skipped records.
#include <gtest/gtest.h>

#include <climits>

#include "CIOFile.h"
#include "DbTrailer.h"
#include "EngineTestSupport.h"
#include "LittleEndian.h"
#include "ScanJob.h"
#include "SignatureDb.h"
#include "VirusNameTable.h"

using namespace enginetest;

namespace {

// Writes database images to a temporary folder, loads them through CIOFile and compares the number
// of records that arrive with the number expected. Images come from the kvsig writer, with a
// declared count chosen apart from the records present, or are cut or damaged by hand before
// loading. The fixture's two load helpers fold failure and record count into one number, so the
// shape tests are plain tables of image and result. The last two tests go one level up and load
// both files together through ScanJob. Record fields follow from a seed, so a mixed-up record or
// field shows.
SignatureRecord Signature(uint32_t seed) {
  SignatureRecord r;
  for (int k = 0; k < 4; ++k) {
    r.regions[k].offset = seed * 100 + k;
    r.regions[k].crc = seed * 0x01010101u + k;
  }
  r.nameIndex[0] = static_cast<uint16_t>(seed);
  r.nameIndex[1] = static_cast<uint16_t>(seed + 1);
  r.nameIndex[2] = static_cast<uint16_t>(seed + 2);
  return r;
}

// The folder is made anew for each test and removed after it, so no test sees a database left by
// another. The helpers take the table by reference because tests read records from it after the
// call.
class DatabaseLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("dbload"); }
  void TearDown() override { RemoveTree(dir_); }

  // Loads `image` as a signature file; -1 when the load fails, else the records read.
  long LoadSignatures(const std::vector<uint8_t>& image, SignatureDb& db) {
    // Overwrites the same path on each call, so one test can load good and damaged images in turn
    // into one table.
    WriteBytes(dir_ / "TarvelDb.dat", image);
    CIOFile file;
    EXPECT_TRUE(file.Open(U16(dir_ / "TarvelDb.dat"), u"r"));
    // Zero is a successful load with no records, so failure needs a value of its own. `file` goes
    // out of scope here; records the caller reads later must come from what `db` holds.
    return db.Load(file) ? static_cast<long>(db.Count()) : -1;
  }
  long LoadNames(const std::vector<uint8_t>& image, VirusNameTable& names) {
    WriteBytes(dir_ / "TarvelDbInfo.dat", image);
    CIOFile file;
    EXPECT_TRUE(file.Open(U16(dir_ / "TarvelDbInfo.dat"), u"r"));
    return names.Load(file) ? static_cast<long>(names.Count()) : -1;
  }
  fs::path dir_;
};

TEST_F(DatabaseLoadTest, SignatureFileShapes) {
  std::vector<SignatureRecord> two = {Signature(1), Signature(2)};
  std::vector<uint8_t> trailerOfNothing;
  kvsig::AppendTrailer(trailerOfNothing);  // 16 bytes holding the CRC of zero bytes (0)

  // A file of 17 to 23 bytes passes the check but cannot hold the 24-byte header.
  std::vector<uint8_t> shortHeader(5, 0);
  kvsig::AppendTrailer(shortHeader);
  // The second record's 88-byte read starts at 108: it needs a file of 196 bytes, and the
  // trailer may supply its last bytes.
  auto cutBody = [&](size_t bodyLength) {
    std::vector<uint8_t> v = kvsig::SignatureFileImage(two, 2);
    // Cuts off the old trailer along with the end of the second record. The fresh trailer carries
    // the CRC of the shortened body, so only the length decides the result: a body of 180 bytes
    // makes a file of 196, and 108 + 88 = 196 just fits; 179 makes 195, so only the first record
    // loads.
    v.resize(bodyLength);
    kvsig::AppendTrailer(v);
    return v;
  };

  // A negative count gives an empty table, not a failed load. A count above the data, 7 or
  // INT32_MAX, is cut to the two records present.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    long expected;  // -1: the load fails
  } cases[] = {
      {"empty file", {}, -1},
      {"shorter than the trailer", std::vector<uint8_t>(15, 0), -1},
      {"exactly the trailer, CRC of nothing", trailerOfNothing, -1},
      {"body too short for the header", shortHeader, -1},
      {"count 0", kvsig::SignatureFileImage({}, 0), 0},
      {"negative count", kvsig::SignatureFileImage(two, -3), 0},
      {"count 2, two records (second read takes 2 trailer bytes)", kvsig::SignatureFileImage(two, 2), 2},
      {"count 1 of two records", kvsig::SignatureFileImage(two, 1), 1},
      {"count larger than the data", kvsig::SignatureFileImage(two, 7), 2},
      {"count INT32_MAX", kvsig::SignatureFileImage(two, INT32_MAX), 2},
      {"file of 196 bytes: the second read just fits", cutBody(180), 2},
      {"file of 195 bytes: the second read is short", cutBody(179), 1},
  };
  for (const Case& c : cases) {
    // A new table per case, so a count cannot be left over from the case before.
    SignatureDb db;
    EXPECT_EQ(LoadSignatures(c.image, db), c.expected) << c.what;
  }
}

// Two seeds show that neither records nor fields get crossed: region 3 of record 1 must read back
// the offset 2 * 100 + 3 = 203.
TEST_F(DatabaseLoadTest, RecordsKeepTheirFieldsAndIndices) {
  std::vector<SignatureRecord> two = {Signature(1), Signature(2)};
  SignatureDb db;
  ASSERT_EQ(LoadSignatures(kvsig::SignatureFileImage(two, 2), db), 2);
  EXPECT_EQ(db.HeaderCount(), 2);
  for (size_t i = 0; i < 2; ++i) {
    SignatureRecord r;
    ASSERT_TRUE(db.RecordAt(i, r));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(r.regions[k].offset, two[i].regions[k].offset);
      EXPECT_EQ(r.regions[k].crc, two[i].regions[k].crc);
    }
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.nameIndex[k], two[i].nameIndex[k]);
  }
  SignatureRecord r;
  // Index 2 equals the count and is the first one out of range.
  EXPECT_FALSE(db.RecordAt(2, r));
}

TEST_F(DatabaseLoadTest, EveryByteBeforeTheTrailerIsChecked) {
  std::vector<uint8_t> good = kvsig::SignatureFileImage({Signature(3)}, 1);
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    // CRC-32 detects any single flipped bit, so a load that still succeeds means the byte is not
    // covered by the check.
    bad[i] ^= 0x01;
    SignatureDb db;
    long loaded = LoadSignatures(bad, db);
    // The body and the first 4 trailer bytes, which hold the stored CRC, take part in the check. A
    // change in the other 12 trailer bytes goes unnoticed and the one record still loads.
    if (i < good.size() - kTrailerSize + 4) {
      EXPECT_EQ(loaded, -1) << "byte " << i;
    } else {
      EXPECT_EQ(loaded, 1) << "trailer byte " << i - (good.size() - kTrailerSize);
    }
  }
}

TEST_F(DatabaseLoadTest, ALargeFileIsCheckedWholeWhileItsRecordsAreRead) {
  // Large enough that the check runs beside the decoding; a damaged byte anywhere, also
  // in the last record or the header, fails the load and leaves no records behind.
  std::vector<SignatureRecord> many;
  for (uint32_t i = 0; i < 20000; ++i) many.push_back(Signature(i));
  std::vector<uint8_t> good = kvsig::SignatureFileImage(many, static_cast<int32_t>(many.size()));
  // Stops the test if the image is no longer over 1 MiB, instead of letting it pass on a file too
  // small for its purpose.
  ASSERT_GT(good.size(), size_t{1} << 20);
  SignatureDb db;
  ASSERT_EQ(LoadSignatures(good, db), 20000);
  // Byte 13 lies in the 24-byte header, the second position in the middle of the records, and the
  // third is the last byte before the trailer.
  for (size_t at : {size_t{13}, good.size() / 2, good.size() - kTrailerSize - 1}) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x80;
    EXPECT_EQ(LoadSignatures(bad, db), -1) << "byte " << at;
    // The table held 20000 records before the first damaged load, so 0 shows that a failed load
    // drops the old contents too.
    EXPECT_EQ(db.Count(), 0u) << "byte " << at;
  }
  SignatureRecord r;
  // The same table must be usable again after failed loads. Record 19999 is the last; its region 3
  // offset is 19999 * 100 + 3 = 1999903.
  ASSERT_EQ(LoadSignatures(good, db), 20000);
  ASSERT_TRUE(db.RecordAt(19999, r));
  EXPECT_EQ(r.regions[3].offset, Signature(19999).regions[3].offset);
}

TEST_F(DatabaseLoadTest, NameFileShapes) {
  std::vector<std::string> three = {"Worm", "Cabir", "a"};
  std::vector<uint8_t> headerOnly(24, 0);  // header, then the records would start at 26
  // A is 5 so that the empty result comes from lack of room and not from the count: the file has
  // 24 + 16 = 40 bytes, and (40 - 26) / 36 is 0.
  PutLe16(headerOnly.data() + 10, 5);
  kvsig::AppendTrailer(headerOnly);
  // The loader takes the smaller of the declared sum and the number of whole 36-byte records after
  // byte 26. Three names make 26 + 108 + 16 = 150 bytes, and 124 / 36 gives 3; the trailer is part
  // of that length but too short to pass for another record. So 2 + 5 gives 3, 0 + 2 gives 2, and
  // a sum of 0 or -2 loads as an empty table.
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    long expected;
  } cases[] = {
      {"exactly the trailer", std::vector<uint8_t>(16, 0), -1},
      {"counts in A only", kvsig::NameFileImage(three, 3, 0, 0), 3},
      {"counts spread over A, B and C", kvsig::NameFileImage(three, 1, 1, 1), 3},
      {"sum larger than the data", kvsig::NameFileImage(three, 2, 5, 0), 3},
      {"sum smaller than the data", kvsig::NameFileImage(three, 0, 2, 0), 2},
      {"sum 0 from a negative count", kvsig::NameFileImage(three, 3, -3, 0), 0},
      {"negative sum", kvsig::NameFileImage(three, 0, -1, -1), 0},
      // Summed without 32-bit overflow: the records that are there load.
      {"B and C at INT32_MAX", kvsig::NameFileImage(three, 0, INT32_MAX, INT32_MAX), 3},
      {"header, no room for records", headerOnly, 0},
  };
  for (const Case& c : cases) {
    VirusNameTable names;
    EXPECT_EQ(LoadNames(c.image, names), c.expected) << c.what;
  }
}

TEST_F(DatabaseLoadTest, NameWithoutZeroByteKeepsAll32Bytes) {
  // Fills the text field to its last byte, leaving no terminator, so reading has to stop at the
  // field's size.
  std::string full(32, 'N');
  VirusNameTable names;
  ASSERT_EQ(LoadNames(kvsig::NameFileImage({full, "b"}, 2, 0, 0), names), 2);
  NameRecord r;
  ASSERT_TRUE(names.RecordAt(0, r));
  EXPECT_EQ(r.Text(), full);  // the next record's bytes do not leak in
  ASSERT_TRUE(names.RecordAt(1, r));
  EXPECT_EQ(r.Text(), "b");
  EXPECT_FALSE(names.RecordAt(2, r));
  EXPECT_EQ(names.DeclaredCount(), 2);
}

TEST_F(DatabaseLoadTest, LoadDatabasesNeedsBothFilesIntact) {
  kvsig::DatabaseBuilder builder;
  std::string error;
  ASSERT_TRUE(builder.AddSample("Worm.Cabir.a", RandomBytes(500, 1), &error)) << error;
  std::vector<uint8_t> sigs = builder.SignatureImage();
  std::vector<uint8_t> names = builder.NameImage();
  std::vector<uint8_t> damaged = names;
  // Byte 30 lies in the first name record, bytes 26 to 61, so the stored CRC no longer fits.
  damaged[30] ^= 0x40;

  // A null image leaves that file out. The damaged name table doubles as the damaged signature
  // file, since its broken CRC fails the load under either name.
  struct Case {
    const char* what;
    const std::vector<uint8_t>* sigs;
    const std::vector<uint8_t>* names;
    bool loads;
  } cases[] = {
      {"both intact", &sigs, &names, true},
      {"no name table", &sigs, nullptr, false},
      {"no signatures", nullptr, &names, false},
      {"damaged name table", &sigs, &damaged, false},
      {"damaged signatures", &damaged, &names, false},
  };
  for (const Case& c : cases) {
    // Without this, a file from the previous case would stand in for one that this case leaves
    // out.
    RemoveTree(dir_);
    fs::create_directories(dir_);
    if (c.sigs) WriteBytes(dir_ / "TarvelDb.dat", *c.sigs);
    if (c.names) WriteBytes(dir_ / "TarvelDbInfo.dat", *c.names);
    ScanJob job;
    // Both flags are set beforehand, so finding them clear afterwards shows that loading did it,
    // on failure as well as on success.
    job.Pause();
    job.Stop();
    EXPECT_EQ(job.LoadDatabases(Folder(dir_)), c.loads) << c.what;
    EXPECT_EQ(job.HasDatabases(), c.loads) << c.what;
    EXPECT_FALSE(job.IsStopped()) << c.what;  // loading clears both flags
    EXPECT_FALSE(job.IsPaused()) << c.what;
  }
}

TEST_F(DatabaseLoadTest, FolderLongerThan255CharactersIsRefused) {
  kvsig::DatabaseBuilder builder;
  // A builder with no samples still writes both files, and a database without records loads.
  WriteDb(dir_, builder);
  ScanJob job;
  std::u16string folder = Folder(dir_);
  // Loading by the short spelling first shows that the files are good, so the refusal below comes
  // from the length.
  ASSERT_TRUE(job.LoadDatabases(folder));
  // The same folder spelled with extra "./" parts: still valid, but too long to copy whole.
  std::u16string longFolder = folder;
  while (longFolder.size() <= 255) longFolder += u"./";
  // The loop adds two characters at a time, so the folder now has 256 or 257.
  EXPECT_FALSE(job.LoadDatabases(longFolder));
}

}  // namespace
