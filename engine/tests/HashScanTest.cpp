// The scan job with hash signatures beside the sampled ones, on a temporary device: finds by
// MD5 and by SHA-256, a clean file of a listed size, the sampled name first, the action on
// a hash find, and a hash database that is missing or damaged.
#include <gtest/gtest.h>

#include <map>

#include "ArchiveFiles.h"
#include "EngineTestSupport.h"
#include "HashDb.h"
#include "HashFiles.h"
#include "KillAction.h"
#include "RecordingSink.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanStats.h"
#include "TempDevice.h"
#include "handset/Crypto.h"
#include "handset/Text.h"

using namespace enginetest;

namespace {

using handset::testing::RecordingSink;

// Builds the import form digest:size:name. The MD5 takes 32 hex digits and the colon one more, so
// the size starts at position 33; a test below relies on that.
std::string Md5Line(const std::vector<uint8_t>& bytes, const std::string& name) {
  handset::Md5Digest d = handset::Md5Of(bytes.data(), bytes.size());
  return handset::HexText(d.data(), d.size()) + ":" + std::to_string(bytes.size()) + ":" + name;
}

// The size is passed as text, because "*" is also allowed and lists the digest for files of any
// size.
std::string Sha256Line(const std::vector<uint8_t>& bytes, const std::string& size, const std::string& name) {
  handset::Sha256Digest d = handset::Sha256Of(bytes.data(), bytes.size());
  return handset::HexText(d.data(), d.size()) + ":" + size + ":" + name;
}

// Sets up a device with a sampled database and no hash database; each test writes its own with
// WriteHashes and then calls Scan.
class HashScanTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    // Four contents of different lengths, so that one listed size does not cause another of them
    // to be hashed. Only sampled_ goes into the sampled database.
    sampled_ = RandomBytes(3000, 1);
    byMd5_ = RandomBytes(5000, 2);
    bySha256_ = RandomBytes(40, 3);
    anySize_ = RandomBytes(123457, 4);
    kvsig::DatabaseBuilder builder;
    std::string error;
    builder.AddFiller(20, 5);
    ASSERT_TRUE(builder.AddSample("Worm.Cabir.a", sampled_, &error)) << error;
    WriteDb(Store() / "Program Files" / "Tarvel", builder);

    context_.sink = &sink_;
    context_.stats = &stats_;
    // The job keeps a pointer to the context, so a test may still change context_ before it scans.
    job_.SetContext(&context_);
  }

  void Plant(const std::string& rel, const std::vector<uint8_t>& bytes) { WriteBytes(Store() / rel, bytes); }
  // Writes the file only; the job notices it at the next Scan, which loads the databases again. A
  // failed ASSERT_EQ here leaves this helper but not the calling test.
  void WriteHashes(const std::vector<std::string>& lines) {
    std::vector<kvsig::HashSignature> signatures;
    for (const std::string& line : lines) {
      kvsig::HashSignature s;
      std::string problem;
      ASSERT_EQ(kvsig::ParseHashLine(line, s, problem), kvsig::HashLine::kSignature) << line << ": " << problem;
      signatures.push_back(s);
    }
    WriteBytes(Store() / "Program Files" / "Tarvel" / "TarvelDbHash.dat", handset::testing::HashDbImage(signatures));
  }
  // Loads the databases and walks "\My Documents"; the detections by file name.
  std::map<std::string, std::string> Scan() {
    // Drops the records of an earlier scan in the same test. The counters in stats_ are not
    // cleared here.
    sink_.seen.clear();
    // Expected to succeed even with a missing or damaged hash database; HashState() tells those
    // cases apart.
    EXPECT_TRUE(job_.LoadDatabases(u"\\Program Files\\Tarvel\\"));
    job_.WalkFolder(u"\\My Documents");
    std::map<std::string, std::string> found;
    for (const auto& [path, seen] : sink_.ByPath()) {
      // Keys a find by what follows the last backslash, so "\My Documents\a.bin" becomes "a.bin".
      // Clean files are left out, and a test sees a false find as an extra entry.
      if (seen.infected) found[path.substr(path.rfind('\\') + 1)] = handset::Utf16ToUtf8(seen.name);
    }
    return found;
  }

  std::vector<uint8_t> sampled_, byMd5_, bySha256_, anySize_;
  RecordingSink sink_;
  ScanStats stats_;
  ScanContext context_;
  // Declared last and so destroyed first, while the context, sink and counters it uses still
  // exist.
  ScanJob job_;
};

TEST_F(HashScanTest, FilesAreFoundByEitherDigestAndASampledFindKeepsItsName) {
  std::vector<uint8_t> sameSize = RandomBytes(byMd5_.size(), 9);  // a clean file of a listed size
  std::vector<uint8_t> otherSize = RandomBytes(byMd5_.size(), 12);
  std::string listedSmaller = Md5Line(otherSize, "Wrong.Size");
  // Turns "5000" into "4999" behind the 32 digits and the colon. The 5000-byte file is hashed
  // anyway, as byMd5_ lists that size, and its digest is in the database, yet it must stay clean
  // because the size differs.
  listedSmaller.replace(33, 4, "4999");  // its digest, but listed for a file one byte shorter
  // sampled_ is listed here too, under another name, so both databases know d.exe. The expected
  // name below is the one from the sampled database.
  WriteHashes({Md5Line(byMd5_, "Trojan.ByMd5.a"), Sha256Line(bySha256_, std::to_string(bySha256_.size()), "BySha256"),
               Sha256Line(anySize_, "*", "Worm.AnySize.z"), Md5Line(sampled_, "Hash.Name.Loses"), listedSmaller});
  Plant("My Documents/a.bin", byMd5_);
  Plant("My Documents/other-size.bin", otherSize);
  Plant("My Documents/b.txt", bySha256_);
  Plant("My Documents/c.dat", anySize_);
  Plant("My Documents/d.exe", sampled_);
  Plant("My Documents/clean-same-size.bin", sameSize);
  Plant("My Documents/clean.bin", RandomBytes(777, 10));
  Plant("My Documents/empty", {});

  std::map<std::string, std::string> found = Scan();
  EXPECT_EQ(job_.HashState(), ScanJob::HashDatabase::kLoaded);
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"a.bin", "Trojan.ByMd5.a"},
                                                       {"b.txt", "BySha256"},
                                                       {"c.dat", "Worm.AnySize.z"},
                                                       {"d.exe", "Worm.Cabir.a"}}));
  // All eight planted files count, the empty one included; four of them are finds.
  EXPECT_EQ(stats_.scanned.load(), 8);
  EXPECT_EQ(stats_.found.load(), 4);
  // A hash find carries no sampled signature's index.
  for (const auto& seen : sink_.Snapshot()) {
    if (seen.infected && seen.name != u"Worm.Cabir.a") {
      EXPECT_EQ(seen.index, -1);
    }
  }
}

TEST_F(HashScanTest, TheActionRunsOnAHashFind) {
  WriteHashes({Md5Line(byMd5_, "Trojan.ByMd5.a")});
  Plant("My Documents/a.bin", byMd5_);
  // As long as the infected file, so it is hashed too and must survive the delete action on its
  // digest alone.
  Plant("My Documents/clean.bin", RandomBytes(5000, 11));
  // Reaches the job through the context pointer set in SetUp; it has to be in place before Scan.
  context_.action = KillAction::kDelete;
  std::map<std::string, std::string> found = Scan();
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(sink_.ByPath()["\\My Documents\\a.bin"].result, KillAction::kDeleteSucceeded);
  EXPECT_FALSE(fs::exists(Store() / "My Documents" / "a.bin"));
  EXPECT_TRUE(fs::exists(Store() / "My Documents" / "clean.bin"));
}

TEST_F(HashScanTest, AMemberOfAnArchiveIsFoundByItsDigest) {
  namespace at = handset::testing;
  WriteHashes({Md5Line(byMd5_, "Trojan.ByMd5.a")});
  // The listed digest is that of the unpacked a.bin, two zips deep, so it can be found only once
  // both are opened. The find is reported under the outer file's name.
  Plant("My Documents/nested.zip", at::Zip({{"inner.zip", at::Zip({{"docs/a.bin", byMd5_}})}}));
  // Its member has a listed size but other bytes, so the digest comparison has to turn it down.
  Plant("My Documents/clean.zip", at::Zip({{"b.bin", RandomBytes(byMd5_.size(), 13)}}));
  std::map<std::string, std::string> found = Scan();
  EXPECT_EQ(found, (std::map<std::string, std::string>{{"nested.zip", "Trojan.ByMd5.a"}}));
}

// Takes one job through three loads, with the hash database absent, damaged and mended, and checks
// that the sampled find is there each time.
TEST_F(HashScanTest, AMissingOrDamagedHashDatabaseLeavesTheSampledScan) {
  Plant("My Documents/a.bin", byMd5_);
  Plant("My Documents/d.exe", sampled_);
  const std::map<std::string, std::string> sampledOnly = {{"d.exe", "Worm.Cabir.a"}};

  EXPECT_EQ(Scan(), sampledOnly);
  EXPECT_EQ(job_.HashState(), ScanJob::HashDatabase::kNone);

  WriteHashes({Md5Line(byMd5_, "Trojan.ByMd5.a")});
  fs::path file = Store() / "Program Files" / "Tarvel" / "TarvelDbHash.dat";
  std::vector<uint8_t> image = Bytes(handset::testing::ReadWhole(file));
  // An entry starts with 8 bytes of size, so offset 10 lies in the first entry's digest.
  image[HashDb::kHeaderSize + 10] ^= 1;  // a digest's byte: the trailer no longer matches
  WriteBytes(file, image);
  EXPECT_EQ(Scan(), sampledOnly);
  EXPECT_EQ(job_.HashState(), ScanJob::HashDatabase::kDamaged);
  // A refused database is not handed out at all, so a.bin goes unreported although its entry is
  // still in the file.
  EXPECT_EQ(job_.Hashes(), nullptr);

  // Mended, it is used again at the next load.
  image[HashDb::kHeaderSize + 10] ^= 1;
  WriteBytes(file, image);
  EXPECT_EQ(Scan().size(), 2u);
  EXPECT_EQ(job_.HashState(), ScanJob::HashDatabase::kLoaded);
}

}  // namespace
