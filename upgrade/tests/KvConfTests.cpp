// Reading kvcon.inf: well-formed, empty and short files, record access, reloading.
#include <gtest/gtest.h>

#include <cstring>

#include "CKvConf.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

using handset::testing::MakeTempDir;
using handset::testing::RemoveTree;
using handset::testing::WriteBytes;

// Writes kvcon.inf images byte by byte and checks what CKvConf reads back from them. Conf lays out
// the header with two-byte numbers, low byte first: versions at 8 and 10, the base address at 18
// and the record count at 338. The records follow the header. The fixture's Put saves an image in
// a temporary folder and returns the path that Load takes.
std::vector<uint8_t> Conf(unsigned major, unsigned minor, const std::string& base, const std::vector<std::string>& names,
                          unsigned count = ~0u) {
  std::vector<uint8_t> bytes(kKvConfHeaderSize, 0);
  bytes[8] = static_cast<uint8_t>(major);
  bytes[9] = static_cast<uint8_t>(major >> 8);
  bytes[10] = static_cast<uint8_t>(minor);
  bytes[11] = static_cast<uint8_t>(minor >> 8);
  // 340 is 0x154, stored as 0x54 and then 0x01.
  bytes[12] = 340 & 0xFF;
  bytes[13] = 340 >> 8;
  // The base address has the 320 bytes from 18 to 337; a longer one would run into the count.
  std::memcpy(bytes.data() + 18, base.data(), base.size());
  // The default ~0u takes the count from the names. Any other value goes in as given, so a header
  // can claim more records than the file holds.
  if (count == ~0u) count = static_cast<unsigned>(names.size());
  bytes[338] = static_cast<uint8_t>(count);
  bytes[339] = static_cast<uint8_t>(count >> 8);
  for (const std::string& name : names) {
    std::vector<uint8_t> record(kKvConfRecordSize, 0);
    // The zeroed record supplies the terminator. A name must end before byte 70, which is
    // overwritten next.
    std::memcpy(record.data(), name.data(), name.size());
    record[70] = 0xAB;  // not interpreted, kept with the record
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

class KvConfTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir("kvconf"); }
  void TearDown() override { RemoveTree(dir_); }
  std::u16string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(dir_ / name, bytes);
    return handset::Utf8ToUtf16((dir_ / name).string());
  }
  std::filesystem::path dir_;
};

TEST_F(KvConfTest, LoadsHeaderAndRecordsAndReloadingReplacesThem) {
  CKvConf conf;
  EXPECT_EQ(conf.FileCount(), 0);
  // The path is cut down to nothing, so this tests Load with an empty name rather than an empty
  // file.
  EXPECT_FALSE(conf.Load(Put("none", {}).substr(0, 0).c_str()));
  // The first file has more records than the second, so records left over from it would show in
  // the count after reloading.
  std::u16string installed = Put("installed", Conf(1, 0, "http://a.example/set", {"KivCE.exe", "a.dat", "b.dat"}));
  std::u16string fetched = Put("fetched", Conf(3, 12, "http://b.example/v3", {"TarvelDb.dat"}));
  ASSERT_TRUE(conf.Load(installed.c_str()));
  EXPECT_EQ(conf.MajorVersion(), 1);
  EXPECT_EQ(conf.RecordCount(), 3u);
  ASSERT_TRUE(conf.Load(fetched.c_str()));
  EXPECT_EQ(conf.MajorVersion(), 3);
  EXPECT_EQ(conf.MinorVersion(), 12);
  EXPECT_STREQ(conf.BaseAddress(), "http://b.example/v3");
  EXPECT_EQ(conf.FileCount(), 1);
  EXPECT_EQ(conf.RecordCount(), 1u);

  uint8_t record[kKvConfRecordSize];
  ASSERT_TRUE(conf.GetRecord(0, record));
  EXPECT_STREQ(reinterpret_cast<char*>(record), "TarvelDb.dat");
  EXPECT_EQ(record[70], 0xAB);
  // The index equal to the count has no record: it succeeds with zeros; beyond it fails.
  std::memset(record, 0x55, sizeof record);
  EXPECT_TRUE(conf.GetRecord(1, record));
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[79], 0);
  EXPECT_FALSE(conf.GetRecord(2, record));
}

TEST_F(KvConfTest, EmptyShortAndOverlongFilesReadAsTheFormatSays) {
  CKvConf conf;
  ASSERT_TRUE(conf.Load(Put("zero", Conf(2, 0, "http://a", {})).c_str()));
  EXPECT_EQ(conf.FileCount(), 0);
  EXPECT_EQ(conf.RecordCount(), 0u);

  // A count beyond the records present gives empty records at the end.
  std::vector<uint8_t> bytes = Conf(2, 1, "http://a", {"one.dat"}, 3);
  // Of the single 80-byte record 50 bytes remain: the name survives, while byte 70 with its 0xAB
  // is cut off.
  bytes.resize(bytes.size() - 30);
  ASSERT_TRUE(conf.Load(Put("short", bytes).c_str()));
  EXPECT_EQ(conf.RecordCount(), 3u);
  uint8_t record[kKvConfRecordSize];
  conf.GetRecord(0, record);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 7), "one.dat");
  EXPECT_EQ(record[70], 0);  // the cut part of the record stays zero
  conf.GetRecord(2, record);
  EXPECT_EQ(record[0], 0);

  // A base address filling its whole field ends before the count.
  std::string full(kKvConfBaseSize, 'x');
  ASSERT_TRUE(conf.Load(Put("full", Conf(2, 1, full, {})).c_str()));
  EXPECT_EQ(std::string(conf.BaseAddress()), full);
}

}  // namespace
