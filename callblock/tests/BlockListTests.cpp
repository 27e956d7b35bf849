// The list container on a temporary device: the file's exact layout, damaged files, failed
// saves, the editing operations, the number rules with their registry bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BlockList.h"
#include "FaultLoop.h"
#include "TempDevice.h"
#include "TestFiles.h"
#include "handset/Errors.h"
#include "handset/FaultInjection.h"
#include "handset/FileStore.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
using handset::testing::WriteBytes;

// The list's path as the device sees it. HostList names the same file on the host, so the two must
// be changed together.
constexpr const char16_t* kList = u"\\Storage\\windows\\Kvcfw.lst";

// BlockList works through the device path, while the tests read and write the same file's bytes
// directly on the host. The layout is thus checked without relying on BlockList's own reading.
class BlockListTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for before root_ is used.
    if (HasFatalFailure()) return;
    // Makes the folder but not the file: the first test expects loading to fail while there is
    // none.
    fs::create_directories(HostList().parent_path());
  }
  fs::path HostList() const { return root_ / "store/Storage/windows/Kvcfw.lst"; }
  std::vector<uint8_t> FileBytes() const {
    // A missing file gives no bytes, just as an empty one does.
    std::ifstream in(HostList(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
  // failed but runs on.
  void SetBound(const char16_t* name, uint32_t value) {
    handset::RegistryKey key;
    ASSERT_EQ(handset::RegistryKey::Create(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel\\CallWarden", key), 0u);
    ASSERT_EQ(key.SetDword(name, value), 0u);
  }
};

// The little-endian bytes of a count and records built by hand.
std::vector<uint8_t> Count(int32_t n) {
  // Made unsigned so that the shifts are well defined for a negative count: -3 becomes the bytes
  // FD FF FF FF.
  auto u = static_cast<uint32_t>(n);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}
// A record is 88 bytes: 24 UTF-16 units of name from byte 0 and 20 units of number from byte 48.
// numberUnits pads the number with nines, so "1" with 20 units fills the field and leaves no
// closing zero. The caller must keep to the field sizes, as nothing is cut here.
std::vector<uint8_t> Record(const std::u16string& name, const std::u16string& number, size_t numberUnits = 0) {
  std::vector<uint8_t> bytes(88, 0);
  for (size_t i = 0; i < name.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(name[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  for (size_t i = 0; i < std::max(number.size(), numberUnits); ++i) {
    char16_t c = i < number.size() ? number[i] : u'9';
    bytes[48 + 2 * i] = static_cast<uint8_t>(c);
    bytes[48 + 2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
  return bytes;
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_F(BlockListTest, ASavedListIsTheCountThenEightyEightBytesAnEntry) {
  BlockList list;
  EXPECT_FALSE(list.LoadBlackList(kList));  // no file yet: empty, the path kept
  EXPECT_EQ(list.Path(), kList);
  // Saves without being given a path, which works because the failed load kept it.
  ASSERT_TRUE(list.SaveBlackList());
  EXPECT_EQ(FileBytes(), Count(0));
  ASSERT_TRUE(list.LoadBlackList(kList));
  EXPECT_EQ(list.EntryCount(), 0u);

  list.AppendEntry(MakeBlockEntry(u"Zhang \u4e09", u"13700000001"));
  // A name of 30 characters keeps its first 23; a number of 25 its first 19.
  list.AppendEntry(MakeBlockEntry(u"abcdefghijklmnopqrstuvwxyz1234", u"0123456789012345678901234"));
  ASSERT_TRUE(list.SaveBlackList());
  // The second name fills 23 of its 24 units and the number 19 of its 20; the last unit of both
  // stays zero.
  EXPECT_EQ(FileBytes(), Join({Count(2), Record(u"Zhang \u4e09", u"13700000001"),
                               Record(u"abcdefghijklmnopqrstuvw", u"0123456789012345678")}));
  BlockList again;
  ASSERT_TRUE(again.LoadBlackList(kList));
  ASSERT_EQ(again.EntryCount(), 2u);
  BlockEntry entry{};
  ASSERT_TRUE(again.GetEntry(1, &entry));
  EXPECT_EQ(EntryName(entry), u"abcdefghijklmnopqrstuvw");
  EXPECT_EQ(EntryNumber(entry), u"0123456789012345678");
  // Two entries have positions 0 and 1, so 2 is the first position past the end.
  EXPECT_FALSE(again.GetEntry(2, &entry));
  // After a successful save no temporary file may remain beside the list.
  EXPECT_FALSE(fs::exists(HostList().string() + ".tmp"));
}

// The number of records comes from the bytes that are there, not from the count alone. A count of
// 5 before two records gives two, and a last record with 50 of its 88 bytes is dropped. The huge
// count must not be used as a size to reserve, and a negative one gives an empty list.
TEST_F(BlockListTest, ADamagedFileGivesItsCompleteRecordsAndNoFieldIsReadPastItsEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::u16string> numbers;
  } cases[] = {
      {"empty file", {}, {}},
      {"cut count", {1, 0}, {}},
      {"count beyond its records", Join({Count(5), Record(u"a", u"111"), Record(u"b", u"222")}), {u"111", u"222"}},
      {"cut last record", Join({Count(2), Record(u"a", u"111"), std::vector<uint8_t>(50, 0x31)}), {u"111"}},
      {"negative count", Join({Count(-3), Record(u"a", u"111")}), {}},
      {"huge count", Join({Count(0x7FFFFFFF), Record(u"a", u"111")}), {u"111"}},
      {"number without its zero", Join({Count(1), Record(u"a", u"1", 20)}), {u"19999999999999999999"}},
      {"trailing bytes", Join({Count(1), Record(u"a", u"111"), {1, 2, 3}}), {u"111"}},
  };
  for (const Case& c : cases) {
    WriteBytes(HostList(), c.bytes);
    BlockList list;
    // An entry from before the load, which must be gone afterwards; otherwise "000" would turn up
    // in the results.
    list.AppendEntry(MakeBlockEntry(u"old", u"000"));
    // Loading succeeds even for the empty file and the cut count, unlike for a missing file.
    ASSERT_TRUE(list.LoadBlackList(kList)) << c.what;
    std::vector<std::u16string> numbers;
    for (const BlockEntry& e : list.Entries()) numbers.emplace_back(EntryNumber(e));
    EXPECT_EQ(numbers, c.numbers) << c.what;
  }
  // A name field without its zero stops at the field's end too.
  std::vector<uint8_t> record = Record(u"", u"5");
  // Sets only the low byte of each unit, the high one being zero already, so 24 letters fill the
  // name field up to byte 47. A reader looking for a closing zero would run on into the number and
  // add its "5" to the name.
  for (size_t i = 0; i < 48; i += 2) record[i] = 'n';
  WriteBytes(HostList(), Join({Count(1), record}));
  BlockList list;
  ASSERT_TRUE(list.LoadBlackList(kList));
  ASSERT_EQ(list.EntryCount(), 1u);
  EXPECT_EQ(EntryName(list.Entries()[0]), std::u16string(24, u'n'));
  EXPECT_EQ(EntryNumber(list.Entries()[0]), u"5");
}

TEST_F(BlockListTest, AFailedSaveLeavesTheOldListWholeAndAnOverlongPathIsRefused) {
  BlockList list;
  list.LoadBlackList(kList);
  list.AppendEntry(MakeBlockEntry(u"a", u"111"));
  ASSERT_TRUE(list.SaveBlackList());
  // The file holds one entry while the list in memory is about to have two, so a save that got
  // through would show in the bytes.
  const std::vector<uint8_t> before = FileBytes();
  list.AppendEntry(MakeBlockEntry(u"b", u"222"));
  // Writing, renaming and opening are made to fail in turn, and the file must keep its old bytes
  // in all three cases.
  for (auto call : {handset::faults::HostCall::kFileWrite, handset::faults::HostCall::kFileRename,
                    handset::faults::HostCall::kFileOpen}) {
    handset::faults::FailAfter(call);
    EXPECT_FALSE(list.SaveBlackList());
    // Cleared within the loop, so that one round's failure does not reach into the next.
    handset::faults::Reset();
    EXPECT_EQ(FileBytes(), before);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(HostList().parent_path())) files += e.is_regular_file();
    // The one file allowed is the list itself.
    EXPECT_EQ(files, 1u) << "a temporary file was left";
  }
  // A path that does not fit its field is refused, not cut.
  BlockList longPath;
  // 261 characters with the backslash. The save must fail too, which shows that no shortened path
  // was kept from the refused load.
  EXPECT_FALSE(longPath.LoadBlackList(u"\\" + std::u16string(260, u'x')));
  EXPECT_FALSE(longPath.SaveBlackList());
}

// Each host call of a save failing in turn: the file holds the old list or the new one,
// never a part, and no temporary file stays beside it. A save opens, writes, syncs, closes
// and renames once.
TEST_F(BlockListTest, WhicheverHostCallOfASaveFailsTheListIsOldOrNewAndNothingIsLeft) {
  BlockList list;
  list.LoadBlackList(kList);
  for (int i = 0; i < 40; ++i) list.AppendEntry(MakeBlockEntry(u"n", u"10" + handset::ToDecimal(i)));
  ASSERT_TRUE(list.SaveBlackList());
  const std::vector<uint8_t> before = FileBytes();
  list.AppendEntry(MakeBlockEntry(u"b", u"222"));
  for (auto call : {handset::faults::HostCall::kHostOpen, handset::faults::HostCall::kHostWrite,
                    handset::faults::HostCall::kHostFsync, handset::faults::HostCall::kHostClose,
                    handset::faults::HostCall::kHostRename}) {
    const char* what = handset::faults::HostCallName(call);
    const uint32_t runs = handset::testing::FailEachCallInTurn(call, [&](uint32_t n) {
      {
        handset::faults::Pause sound;
        WriteBytes(HostList(), before);
      }
      const bool saved = list.SaveBlackList();
      handset::faults::Pause sound;
      EXPECT_EQ(saved, handset::faults::InjectedFailures() == 0) << what << " " << n;
      EXPECT_EQ(FileBytes().size(), before.size() + (saved ? 88 : 0)) << what << " " << n;
      if (!saved) {
        EXPECT_EQ(FileBytes(), before) << what << " " << n;
      }
      size_t files = 0;
      for (const auto& e : fs::directory_iterator(HostList().parent_path())) files += e.is_regular_file();
      EXPECT_EQ(files, 1u) << what << " " << n << ": a temporary file was left";
    });
    EXPECT_EQ(runs, 1u) << what;
  }
}

// A read-only list (the tests run as the host's superuser, whom the host would let write it)
// loads its entries; saving a change fails and leaves the file as it was.
TEST_F(BlockListTest, AReadOnlyListLoadsItsEntriesAndIsNotSavedOver) {
  const std::vector<uint8_t> two = Join({Count(2), Record(u"a", u"111"), Record(u"b", u"222")});
  WriteBytes(HostList(), two);
  ASSERT_TRUE(handset::SetFileAttributes(kList, handset::kAttrReadOnly));
  BlockList list;
  ASSERT_TRUE(list.LoadBlackList(kList));
  ASSERT_EQ(list.EntryCount(), 2u);
  list.AppendEntry(MakeBlockEntry(u"c", u"333"));
  EXPECT_FALSE(list.SaveBlackList());
  EXPECT_EQ(handset::GetLastError(), handset::kErrorAccessDenied);
  EXPECT_EQ(FileBytes(), two);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(HostList().parent_path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "a temporary file was left";
  EXPECT_TRUE(handset::GetFileAttributes(kList) & handset::kAttrReadOnly);
}

TEST_F(BlockListTest, EntriesAreFoundByTheirExactNumberAndEditedInPlace) {
  BlockList list;
  // "111" stands at positions 0 and 3, so that the searches show the first match is given.
  for (const char16_t* n : {u"111", u"0108*", u"abc", u"111"}) list.AppendEntry(MakeBlockEntry(u"n", n));
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"other name", u"111")), 0);
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"0108*")), 1);
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"ABC")), -1);  // letter case counts
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"11")), -1);
  ASSERT_TRUE(list.PutEntry(1, MakeBlockEntry(u"new", u"222")));
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"0108*")), -1);
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"222")), 1);
  // The four entries end at position 3; a put at 4 must not append.
  EXPECT_FALSE(list.PutEntry(4, MakeBlockEntry(u"", u"3")));
  ASSERT_TRUE(list.RemoveEntry(0));
  // Removing entry 0 moves the others down by one: "222", "abc", "111", so the second "111" is
  // found at 2.
  EXPECT_EQ(list.FindNumber(MakeBlockEntry(u"", u"111")), 2);
  EXPECT_FALSE(list.RemoveEntry(3));
  list.ClearEntries();
  EXPECT_EQ(list.EntryCount(), 0u);
}

// By default a wildcard has 2 to 6 characters before its one closing star: "01*" and "123456*"
// pass, "1*" and "1234567*" do not. A plus sign counts as a character, so "+8*" has two. Without a
// star the number is exact, even when it is empty.
TEST_F(BlockListTest, NumbersAreExactWildcardsWithinTheRegistryBoundsOrInvalid) {
  struct Case {
    const char16_t* number;
    int result;
  } defaults[] = {
      {u"13700000001", kNumberExact}, {u"", kNumberExact},         {u"01*", kNumberWildcard},
      {u"0108*", kNumberWildcard},    {u"123456*", kNumberWildcard}, {u"1*", kNumberInvalid},
      {u"1234567*", kNumberInvalid},  {u"12*3", kNumberInvalid},   {u"*", kNumberInvalid},
      {u"12**", kNumberInvalid},      {u"+8*", kNumberWildcard},
  };
  for (const Case& c : defaults) EXPECT_EQ(ValidateNumber(c.number), c.result) << handset::Utf16ToUtf8(c.number);
  // The bounds are now 1 to 3, and they take effect at the next call, so ValidateNumber must not
  // keep earlier ones.
  SetBound(u"iMinCount", 1);
  SetBound(u"iMaxCount", 3);
  EXPECT_EQ(ValidateNumber(u"1*"), kNumberWildcard);
  EXPECT_EQ(ValidateNumber(u"1234*"), kNumberInvalid);
  // -1 counts as absent, and so does a value of another type.
  SetBound(u"iMinCount", 0xFFFFFFFFu);
  // The lower bound is back at its default of 2, so one character before the star is too few.
  EXPECT_EQ(ValidateNumber(u"1*"), kNumberInvalid);
  handset::RegistryKey key;
  ASSERT_EQ(handset::RegistryKey::Open(handset::RegistryRoot::kCurrentUser, u"SOFTWARE\\Tarvel\\CallWarden", key), 0u);
  // The text replaces the number 3 stored under this name. If the "9" were read as a bound,
  // "1234567*" would pass; it fails and "123456*" passes, so the default of 6 is in force.
  ASSERT_EQ(key.SetString(u"iMaxCount", u"9"), 0u);
  EXPECT_EQ(ValidateNumber(u"1234567*"), kNumberInvalid);
  EXPECT_EQ(ValidateNumber(u"123456*"), kNumberWildcard);
}

// A plain TEST without the device fixture, as only the path's text is checked. Kinds 3 and 1 have
// a folder, while 2 and 4 give an empty path whatever the file name.
TEST(ListFilePathTest, TheListLiesInTheWindowsFolderOfItsHandsetKind) {
  EXPECT_EQ(ListFilePath(3, kBlockListFile), u"\\windows\\Kvcfw.lst");
  EXPECT_EQ(ListFilePath(1, kBlockListFile), u"\\Storage\\windows\\Kvcfw.lst");
  EXPECT_EQ(ListFilePath(2, kBlockListFile), u"");
  EXPECT_EQ(ListFilePath(4, u"key.klt"), u"");
}

}  // namespace
