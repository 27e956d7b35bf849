// The history's reading of the event log: its rows newest first, and what "Clear" saw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BlockHistory.h"
#include "CallHistory.h"
#include "CLogBinding.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

bool ReadCall(LanguageTable* table, std::u16string_view event, HistoryRow& row) {
  auto call = ReadBlockedCall(table, event);
  if (!call) return false;
  row.number = call->number;
  row.name = call->name;
  row.shown = call->number;
  return true;
}

class BlockHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = handset::testing::MakeTempDir("blockhistory");
    // A name with a backslash is a path; outside a device, a host path.
    std::u16string library = handset::Utf8ToUtf16(std::string(HANDSET_BIN_DIR) + "/KvLog.dll");
    for (char16_t& c : library)
      if (c == u'/') c = u'\\';
    ASSERT_TRUE(log_.Load(library));
    const std::u16string path = handset::Utf8ToUtf16((dir_ / "KVS.Log").string());
    ASSERT_EQ(log_.Open(path.c_str()), 1);
    setup_.read = ReadCall;
  }
  void TearDown() override { handset::testing::RemoveTree(dir_); }
  void Write(const std::u16string& text) { ASSERT_EQ(log_.Write(handset::WideToAnsi(text).c_str()), 1); }
  std::vector<std::u16string> Numbers(const std::u16string& mark, size_t limit = kHistoryRows) {
    std::vector<std::u16string> numbers;
    for (const HistoryRow& row : ReadHistoryRows(log_, setup_, mark, limit)) numbers.push_back(row.number);
    return numbers;
  }

  fs::path dir_;
  CLogBinding log_;
  HistorySetup setup_{};
};

TEST_F(BlockHistoryTest, RowsAreTheCallsNewestFirstAfterWhatClearSaw) {
  Write(u"拦截来电：111,A");
  Write(u"手动扫描");  // not a call
  Write(u"拦截来电：(无号码),");
  Write(u"拦截来电：333,C");
  EXPECT_EQ(Numbers(u""), (std::vector<std::u16string>{u"333", u"", u"111"}));
  EXPECT_EQ(Numbers(u"", 2), (std::vector<std::u16string>{u"333", u""}));
  const std::vector<HistoryRow> rows = ReadHistoryRows(log_, setup_, u"", kHistoryRows);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].index, 3);
  EXPECT_EQ(rows[0].name, u"C");
  EXPECT_NE(rows[0].when.find(u' '), std::u16string::npos);  // date and time

  // Cleared: nothing shows until a later entry.
  const std::u16string mark = HistoryMark(log_);
  EXPECT_EQ(FirstUnseenEntry(log_, mark), 4);
  EXPECT_TRUE(Numbers(mark).empty());
  Write(u"拦截来电：444,D");
  EXPECT_EQ(Numbers(mark), (std::vector<std::u16string>{u"444"}));

  // The log emptied and written again, past the old count: every entry is new.
  ASSERT_EQ(log_.Clear(), 1);
  for (const char16_t* number : {u"5", u"6", u"7", u"8", u"9", u"10"}) {
    std::u16string text = u"拦截来电：";
    text += number;
    text += u",x";
    Write(text);
  }
  EXPECT_EQ(FirstUnseenEntry(log_, mark), 0);
  EXPECT_EQ(Numbers(mark).size(), 6u);
  // A mark that names nothing of this log: everything shows.
  for (const char16_t* odd : {u"", u"|", u"7", u"x|y", u"99|a|b", u"0|a|b", u"-1|a|b"}) {
    EXPECT_EQ(FirstUnseenEntry(log_, odd), 0) << handset::Utf16ToUtf8(odd);
  }
  EXPECT_EQ(HistoryMark(log_).rfind(u"6|", 0), 0u);
  ASSERT_EQ(log_.Clear(), 1);
  EXPECT_EQ(HistoryMark(log_), u"");
}

}  // namespace
