// The entry dialog's decisions on the filter list: the checks of add and edit, the cuts to
// the fields, and what a failed save leaves.
#include <gtest/gtest.h>

#include <filesystem>

#include "FilterEntryRules.h"
#include "TestFiles.h"
#include "handset/FaultInjection.h"
#include "handset/Text.h"

namespace {

// Runs ApplyFilterEntry against a list kept in key.klt in a temporary directory. SetUp saves Zhang
// at position 0 and Li at position 1, and the tests build on these positions; -1 as the position
// adds an entry. Numbers() loads the file into a fresh list, so it shows what was saved, while
// list_ shows what memory holds. The failed-save test needs both views, because there the two
// differ.
class FilterEntryRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("filter-rules");
    list_.LoadBlackList(handset::Utf8ToUtf16((dir_ / "key.klt").string()));
    ASSERT_EQ(ApplyFilterEntry(list_, -1, u"Zhang", u"+8613900000001"), FilterEntryDecision::kSaved);
    ASSERT_EQ(ApplyFilterEntry(list_, -1, u"Li", u"95555"), FilterEntryDecision::kSaved);
  }
  // Clears the faults that a test set through FailAfter, so that they cannot reach the saves of
  // the next test's SetUp.
  void TearDown() override {
    handset::faults::Reset();
    handset::testing::RemoveTree(dir_);
  }
  std::vector<std::u16string> Numbers() const {
    FilterList fresh;
    fresh.LoadBlackList(handset::Utf8ToUtf16((dir_ / "key.klt").string()));
    std::vector<std::u16string> numbers;
    for (const FilterEntry& e : fresh.Entries()) numbers.emplace_back(EntryNumber(e));
    return numbers;
  }
  std::filesystem::path dir_;
  FilterList list_;
};

TEST_F(FilterEntryRulesTest, AddAndEditCheckAsTheDialogDoes) {
  // The rows share one list and run in order. Row 4 adds 13900000001 at position 2, and row 6
  // needs 95555 still at position 1, so it must come before row 7, which blanks that entry.
  const struct {
    int position;
    const char16_t* name;
    const char16_t* number;
    FilterEntryDecision decision;
  } kCases[] = {
      {-1, u"Other", u"+8613900000001", FilterEntryDecision::kExists},  // whatever the name
      {-1, u"", u"13800000000", FilterEntryDecision::kEmpty},
      {-1, u"Wang", u"", FilterEntryDecision::kEmpty},
      {-1, u"Wang", u"13900000001", FilterEntryDecision::kSaved},  // not equal without "+86"
      {0, u"Zhang San", u"+8613900000001", FilterEntryDecision::kSaved},  // keeps its own number
      {0, u"Zhang", u"95555", FilterEntryDecision::kExists},              // another entry's number
      {1, u"", u"", FilterEntryDecision::kSaved},                         // edit saves empty fields
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ApplyFilterEntry(list_, c.position, c.name, c.number), c.decision)
        << c.position << " " << handset::Utf16ToUtf8(c.number);
  }
  EXPECT_EQ(Numbers(), (std::vector<std::u16string>{u"+8613900000001", u"", u"13900000001"}));
}

// The new entry lands at position 2, behind the two from SetUp. Of 30 name characters 23 remain,
// and of 25 digits 19; the call still reports kSaved.
TEST_F(FilterEntryRulesTest, LongTextsAreCutToTheirFields) {
  ASSERT_EQ(ApplyFilterEntry(list_, -1, std::u16string(30, u'n'), std::u16string(25, u'7')),
            FilterEntryDecision::kSaved);
  FilterEntry entry{};
  ASSERT_TRUE(list_.GetEntry(2, &entry));
  EXPECT_EQ(EntryName(entry), std::u16string(23, u'n'));
  EXPECT_EQ(EntryNumber(entry), std::u16string(19, u'7'));
}

TEST_F(FilterEntryRulesTest, AFailedSaveKeepsAnAddButPutsAnEditBack) {
  handset::faults::FailAfter(handset::faults::HostCall::kFileRename);
  EXPECT_EQ(ApplyFilterEntry(list_, -1, u"Wang", u"13700000000"), FilterEntryDecision::kNotSaved);
  // Two entries from SetUp and the unsaved one make 3 in memory, while the file read at the end
  // still lists two.
  EXPECT_EQ(list_.EntryCount(), 3u);
  handset::faults::FailAfter(handset::faults::HostCall::kFileRename);
  EXPECT_EQ(ApplyFilterEntry(list_, 0, u"Changed", u"111"), FilterEntryDecision::kNotSaved);
  FilterEntry first{};
  ASSERT_TRUE(list_.GetEntry(0, &first));
  EXPECT_EQ(EntryNumber(first), u"+8613900000001");
  // The file still holds the last list that was saved whole.
  EXPECT_EQ(Numbers(), (std::vector<std::u16string>{u"+8613900000001", u"95555"}));
}

}  // namespace
