// The entry editor's decisions on OK, as a table over a saved list on a temporary device.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EntryRules.h"
#include "TempDevice.h"
#include "handset/FaultInjection.h"
#include "handset/Text.h"

namespace {

// Runs ApplyEntry and RemoveEntryAndSave on a saved list and checks the returned result, the list
// in memory and the file read back. Saved loads the path into a fresh BlockList, so it reports
// what reached the file and not what the tested object holds. Failing saves come from a fault on
// the file rename, which is reset before the file is compared.
constexpr const char16_t* kList = u"\\Storage\\windows\\Kvcfw.lst";

class EntryRulesTest : public handset::testing::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so this check keeps the
    // folder from being made without a working device.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(Store() / "Storage/windows");
  }
};

// "name=number" of each entry, as the saved file holds them.
std::vector<std::u16string> Saved() {
  BlockList list;
  list.LoadBlackList(kList);
  std::vector<std::u16string> out;
  for (const BlockEntry& e : list.Entries()) out.push_back(std::u16string(EntryName(e)) + u"=" + std::u16string(EntryNumber(e)));
  return out;
}

TEST_F(EntryRulesTest, OkAddsEditsOrSaysWhatIsWrong) {
  struct Case {
    const char* what;
    int position;  // -1: add
    const char16_t* name;
    const char16_t* number;
    EntryDecision decision;
    std::vector<std::u16string> after;
  } cases[] = {
      {"add", -1, u"Li", u"13700000001", EntryDecision::kSaved, {u"Zhang=111", u"Wang=0108*", u"Li=13700000001"}},
      {"add a wildcard", -1, u"Beijing", u"010*", EntryDecision::kSaved, {u"Zhang=111", u"Wang=0108*", u"Beijing=010*"}},
      {"add without a name", -1, u"", u"123", EntryDecision::kEmpty, {u"Zhang=111", u"Wang=0108*"}},
      {"add without a number", -1, u"Li", u"", EntryDecision::kEmpty, {u"Zhang=111", u"Wang=0108*"}},
      {"add a listed number", -1, u"Other", u"111", EntryDecision::kExists, {u"Zhang=111", u"Wang=0108*"}},
      {"add a short wildcard", -1, u"x", u"1*", EntryDecision::kInvalid, {u"Zhang=111", u"Wang=0108*"}},
      {"add a star inside", -1, u"x", u"12*3", EntryDecision::kInvalid, {u"Zhang=111", u"Wang=0108*"}},
      {"add a lone star", -1, u"x", u"*", EntryDecision::kInvalid, {u"Zhang=111", u"Wang=0108*"}},
      {"add a long name", -1, u"abcdefghijklmnopqrstuvwxyz1234", u"222", EntryDecision::kSaved,
       {u"Zhang=111", u"Wang=0108*", u"abcdefghijklmnopqrstuvw=222"}},
      {"edit keeping the number", 0, u"Zhao", u"111", EntryDecision::kSaved, {u"Zhao=111", u"Wang=0108*"}},
      {"edit emptying the name", 0, u"", u"111", EntryDecision::kSaved, {u"=111", u"Wang=0108*"}},
      {"edit to another's number", 0, u"Zhang", u"0108*", EntryDecision::kExists, {u"Zhang=111", u"Wang=0108*"}},
      {"edit to a bad wildcard", 1, u"Wang", u"0108888*", EntryDecision::kInvalid, {u"Zhang=111", u"Wang=0108*"}},
  };
  for (const Case& c : cases) {
    BlockList list;
    list.LoadBlackList(kList);
    // The file still holds the previous case's result; the clear makes each case start from Zhang
    // and Wang alone.
    list.ClearEntries();
    list.AppendEntry(MakeBlockEntry(u"Zhang", u"111"));
    list.AppendEntry(MakeBlockEntry(u"Wang", u"0108*"));
    ASSERT_TRUE(list.SaveBlackList());
    // An edit may keep its own number (position 0 with 111) but not take the one at position 1. An
    // empty name is refused for an add and accepted for an edit. Of the wildcards, 010* passes
    // while 1* and 0108888* do not, so the digits before the star have a lower and an upper limit.
    // The 30-unit name is stored as its first 23.
    EXPECT_EQ(ApplyEntry(list, c.position, c.name, c.number), c.decision) << c.what;
    EXPECT_EQ(Saved(), c.after) << c.what;
    EXPECT_EQ(list.EntryCount(), c.after.size()) << c.what;
  }
}

TEST_F(EntryRulesTest, AFailedSaveKeepsAnEditOutButTellsAboutAnAdd) {
  BlockList list;
  list.LoadBlackList(kList);
  list.AppendEntry(MakeBlockEntry(u"Zhang", u"111"));
  ASSERT_TRUE(list.SaveBlackList());
  // The fault has to cover both saves below, the edit's and the add's.
  handset::faults::FailAfter(handset::faults::HostCall::kFileRename, 0, 2);
  EXPECT_EQ(ApplyEntry(list, 0, u"Zhao", u"333"), EntryDecision::kUnchanged);
  BlockEntry entry{};
  ASSERT_TRUE(list.GetEntry(0, &entry));
  EXPECT_EQ(EntryName(entry), u"Zhang");  // memory and file still agree
  // A failed add has its own result, so a caller can tell it from the edit that was taken back.
  EXPECT_EQ(ApplyEntry(list, -1, u"Li", u"444"), EntryDecision::kNotSaved);
  handset::faults::Reset();
  EXPECT_EQ(Saved(), std::vector<std::u16string>{u"Zhang=111"});
}

TEST_F(EntryRulesTest, ADeleteChangesTheListOnlyWithItsFile) {
  BlockList list;
  list.LoadBlackList(kList);
  list.AppendEntry(MakeBlockEntry(u"Zhang", u"111"));
  list.AppendEntry(MakeBlockEntry(u"Wang", u"222"));
  ASSERT_TRUE(list.SaveBlackList());
  handset::faults::FailAfter(handset::faults::HostCall::kFileRename);
  EXPECT_FALSE(RemoveEntryAndSave(list, 0));
  handset::faults::Reset();
  EXPECT_EQ(list.EntryCount(), 2u);
  EXPECT_EQ(Saved(), (std::vector<std::u16string>{u"Zhang=111", u"Wang=222"}));
  EXPECT_FALSE(RemoveEntryAndSave(list, 2));  // outside the list
  EXPECT_EQ(list.EntryCount(), 2u);
  // The delete that failed above now succeeds, so the failure left the list usable.
  EXPECT_TRUE(RemoveEntryAndSave(list, 0));
  EXPECT_EQ(list.EntryCount(), 1u);
  EXPECT_EQ(Saved(), std::vector<std::u16string>{u"Wang=222"});
}

}  // namespace
