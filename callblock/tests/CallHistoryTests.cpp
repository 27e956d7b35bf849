// The event log's entry of a blocked call: written in the manager's words and read back,
// whichever language wrote it.
#include <gtest/gtest.h>

#include <filesystem>

#include "CallHistory.h"
#include "CallWardenTextTable.h"
#include "LanguageFiles.h"
#include "LanguageTable.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

TEST(CallHistoryTest, ABlockedCallIsWrittenAndReadBackInEitherLanguage) {
  const fs::path dir = handset::testing::MakeTempDir("callhistory");
  handset::testing::WriteLanguageFile(dir / "muilng.dat",
                                      u"[callwarden]\r\nIDS_LOG_CALLBLOCKED=Call blocked: %s,%s\r\n"
                                      u"IDS_LOG_NONUMBER=(no number)\r\n");
  LanguageTable english;
  ASSERT_TRUE(english.Load(handset::Utf8ToUtf16((dir / "muilng.dat").string()).c_str(), kCallWardenSection));

  const BlockedCall boss{u"+8613700000001", u"Boss, office"};
  const BlockedCall hidden{};
  EXPECT_EQ(BlockedCallText(nullptr, boss), u"拦截来电：+8613700000001,Boss, office");
  EXPECT_EQ(BlockedCallText(nullptr, hidden), u"拦截来电：(无号码),");
  EXPECT_EQ(BlockedCallText(&english, boss), u"Call blocked: +8613700000001,Boss, office");
  EXPECT_EQ(BlockedCallText(&english, hidden), u"Call blocked: (no number),");
  for (LanguageTable* writer : {static_cast<LanguageTable*>(nullptr), &english}) {
    for (LanguageTable* reader : {static_cast<LanguageTable*>(nullptr), &english}) {
      for (const BlockedCall& call : {boss, hidden}) {
        const std::u16string text = BlockedCallText(writer, call);
        const auto read = ReadBlockedCall(reader, text);
        // The built-in form is read in any language; the English form only with the English texts.
        if (writer == &english && reader == nullptr) {
          EXPECT_FALSE(read) << handset::Utf16ToUtf8(text);
        } else {
          ASSERT_TRUE(read) << handset::Utf16ToUtf8(text);
          EXPECT_EQ(*read, call) << handset::Utf16ToUtf8(text);
        }
      }
    }
  }
  for (const char16_t* other : {u"手动扫描", u"Worm.A,\\a.exe,清除成功", u"拦截来电：13800000000", u""}) {
    EXPECT_FALSE(ReadBlockedCall(&english, other)) << handset::Utf16ToUtf8(other);
  }

  // A translation with other conversions is never used as the format.
  handset::testing::WriteLanguageFile(dir / "muilng.dat", u"[callwarden]\r\nIDS_LOG_CALLBLOCKED=Blocked %d %s\r\n");
  LanguageTable odd;
  ASSERT_TRUE(odd.Load(handset::Utf8ToUtf16((dir / "muilng.dat").string()).c_str(), kCallWardenSection));
  EXPECT_EQ(BlockedCallText(&odd, boss), u"拦截来电：+8613700000001,Boss, office");
  EXPECT_EQ(ReadBlockedCall(&odd, u"拦截来电：+8613700000001,Boss, office"), boss);
  handset::testing::RemoveTree(dir);
}

}  // namespace
