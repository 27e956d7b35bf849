// The scanner's binding of the log library: the real library, a partial one, none at all.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CLogBinding.h"
#include "TestFiles.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;

// A name with a backslash is a path; outside a device it is a host path.
std::u16string BuiltLibrary(const char* folder, const char* name) {
  std::u16string path = handset::Utf8ToUtf16(std::string(folder) + "/" + name);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

struct Results {
  int open, write, read, clear, size, count;
  bool operator==(const Results&) const = default;
};

Results CallEverything(CLogBinding& log) {
  LogEntry entry;
  std::memset(&entry, 0, sizeof entry);
  return {log.Open(u"KVS.Log"), log.Write("x"), log.Read(0, &entry),
          log.Clear(),          log.GetSize(),  log.GetCount()};
}

TEST(CLogBindingTest, WithoutTheLibraryEveryCallIsSkipped) {
  CLogBinding log;
  EXPECT_FALSE(log.Load(u"NoSuchLog.dll"));
  EXPECT_FALSE(log.IsLoaded());
  EXPECT_EQ(CallEverything(log), (Results{0, 0, 0, 0, -1, -1}));
  CLogBinding never;
  EXPECT_EQ(CallEverything(never), (Results{0, 0, 0, 0, -1, -1}));
}

TEST(CLogBindingTest, EachEntryPointIsLookedUpByName) {
  CLogBinding log;
  // By its file name alone: found in the folder of the calling program.
  ASSERT_TRUE(log.Load(u"PartialLog.dll"));
  // Only LOG_Open and LOG_GetCount exist there.
  EXPECT_EQ(CallEverything(log), (Results{1, 0, 0, 0, -1, 7}));
  log.Unload();
  EXPECT_EQ(CallEverything(log), (Results{0, 0, 0, 0, -1, -1}));
}

TEST(CLogBindingTest, TheRealLibraryGetsTheTextAsAnArgumentNeverAsTheFormat) {
  const fs::path dir = handset::testing::MakeTempDir("logbinding");
  const std::u16string path = handset::Utf8ToUtf16((dir / "KVS.Log").string());
  CLogBinding log;
  ASSERT_TRUE(log.Load(BuiltLibrary(HANDSET_BIN_DIR, "KvLog.dll")));
  ASSERT_EQ(log.Open(path.c_str()), 1);
  EXPECT_EQ(log.GetCount(), 0);
  EXPECT_EQ(log.GetSize(), 0);
  EXPECT_EQ(log.Write("100% %s %n %d"), 1);
  EXPECT_EQ(log.GetCount(), 1);
  LogEntry entry;
  ASSERT_EQ(log.Read(0, &entry), 1);
  EXPECT_STREQ(entry.event, "100% %s %n %d");
  EXPECT_EQ(log.GetSize(), static_cast<int>(fs::file_size(dir / "KVS.Log")));
  EXPECT_EQ(log.Read(1, &entry), 0);
  // Below the limit only, and the text again an argument.
  EXPECT_EQ(log.WriteBelow(log.GetSize(), "refused"), 0);
  EXPECT_EQ(log.WriteBelow(log.GetSize() + 1, "%s below"), 1);
  ASSERT_EQ(log.Read(1, &entry), 1);
  EXPECT_STREQ(entry.event, "%s below");
  EXPECT_EQ(log.GetCount(), 2);
  EXPECT_EQ(log.Clear(), 1);
  EXPECT_EQ(log.GetCount(), 0);
  EXPECT_EQ(fs::file_size(dir / "KVS.Log"), 0u);
  handset::testing::RemoveTree(dir);
}

}  // namespace
