// Entries written by the programs beside the scanner: the product folder's library and log,
// under the limit of the scanner's "LogSize".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "LogImage.h"
#include "ProductKey.h"
#include "ProductLog.h"
#include "TempDevice.h"
#include "handset/Registry.h"
#include "handset/Text.h"

namespace {

namespace fs = std::filesystem;
namespace h = handset;

// The parse result is ignored, so a damaged file yields only the entries that could be read; the
// callers' size checks catch the loss.
std::vector<LogEntry> EntriesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<LogEntry> entries;
  ParseLogImage(bytes.data(), bytes.size(), entries);
  return entries;
}

TEST(ProductLogTest, WritesIntoTheProductFoldersLogUnderTheLimitOfLogSize) {
  h::testing::TempDevice device("productlog");
  ASSERT_TRUE(device.Made());
  h::RegistryKey key;
  ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kProductKey, key), 0u);
  ASSERT_EQ(key.SetString(u"InstallDir", u"\\Program Files\\Tarvel"), 0u);
  // The library and log sit in a subfolder of InstallDir, not in InstallDir itself.
  const fs::path folder = device.Store() / "Program Files/Tarvel/Sentrix";
  fs::create_directories(folder);
  // Must run before the copy below: the folder exists but holds no library, so the write reports
  // false.
  EXPECT_FALSE(WriteProductLog(u"no library yet"));
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", folder / "KvLog.dll");

  // A log 20 bytes short of 50 KB: one entry more fits, the next does not.
  std::vector<LogEntry> full(1);
  std::memset(&full[0], 0, sizeof full[0]);
  std::strcpy(full[0].date, "2006-12-5");
  std::strcpy(full[0].time, "9:5:0");
  while (LogImageSize(full) < 51200 - 20) {
    // Entry 0 keeps an empty event, so each copy starts zeroed and its 100 letters stay
    // terminated.
    full.push_back(full[0]);
    std::memset(full.back().event, 'e', 100);
  }
  // Shortens the last event by the overshoot. Entry 0 takes 20 bytes and the others 120, after a
  // 4-byte count: 427 copies make 51264, 84 too many, so the event ends at 16 letters.
  full.back().event[100 - (LogImageSize(full) - (51200 - 20))] = 0;
  ASSERT_EQ(LogImageSize(full), 51200 - 20);
  const std::vector<uint8_t> image = BuildLogImage(full);
  std::ofstream(folder / "KVS.Log", std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                             static_cast<std::streamsize>(image.size()));

  h::RegistryKey scanner;
  ASSERT_EQ(h::RegistryKey::Create(h::RegistryRoot::kCurrentUser, kScannerSettingsKey, scanner), 0u);
  ASSERT_EQ(scanner.SetDword(u"LogSize", 50), 0u);  // the first start's value: 50 KB
  // The limit is compared with the size before the write: 51180 is below 51200, so this entry goes
  // in whole and carries the log past the limit.
  EXPECT_TRUE(WriteProductLog(u"拦截来电：13800000000,张三"));
  EXPECT_FALSE(WriteProductLog(u"over the limit"));
  // The new value counts at once, with nothing reopened.
  ASSERT_EQ(scanner.SetDword(u"LogSize", 1), 0u);  // 100 KB
  EXPECT_TRUE(WriteProductLog(u"100% %s"));
  std::vector<LogEntry> entries = EntriesOf(folder / "KVS.Log");
  // The refused text left no entry.
  ASSERT_EQ(entries.size(), full.size() + 2);
  EXPECT_EQ(h::AnsiToWide(entries[full.size()].event), u"拦截来电：13800000000,张三");
  EXPECT_STREQ(entries.back().event, "100% %s");

  // The text is cut to 255 bytes, never inside a double-byte character.
  EXPECT_TRUE(WriteProductLog(std::u16string(200, u'病')));
  // 127 two-byte characters make 254; a 255th byte would be half of one.
  EXPECT_EQ(std::strlen(EntriesOf(folder / "KVS.Log").back().event), 254u);
  EXPECT_EQ(LogLimitOfSetting(2u), 262144);
  // An unknown value gets the same limit as a missing one.
  EXPECT_EQ(LogLimitOfSetting(3u), 51200);
  EXPECT_EQ(LogLimitOfSetting(std::nullopt), 51200);
}

}  // namespace
