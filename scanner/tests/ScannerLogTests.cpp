// The scanner's binding of the real log library and its size limit.
#include <gtest/gtest.h>

#include <cstring>

#include "CScannerLog.h"
#include "ScanTexts.h"
#include "ScannerTestSupport.h"

namespace {

using scannertest::DeviceTest;
namespace fs = std::filesystem;

class ScannerLogTest : public DeviceTest {};

TEST_F(ScannerLogTest, WithoutTheLibraryNothingIsLoggedAndTheQueriesReportTheirFailureValues) {
  CScannerLog log;
  EXPECT_FALSE(log.Bind(scannertest::kProgramFolder));  // no KvLog.dll anywhere
  EXPECT_EQ(log.GetSize(), -1);
  EXPECT_EQ(log.GetCount(), -1);
  LogEntry entry{};
  EXPECT_EQ(log.Read(0, &entry), 0);
  EXPECT_EQ(log.Clear(), 0);
  EXPECT_FALSE(log.WriteLimited(kLogScanStart.Default()));
}

TEST_F(ScannerLogTest, WritesStopOnceTheSizeReachesTheLimitAndTheTextIsNeverAFormat) {
  // The test program's own folder is not the device's, so the library is found in "\Windows".
  fs::create_directories(ProgramDir());
  fs::copy_file(fs::path(HANDSET_BIN_DIR) / "KvLog.dll", Store() / "Windows" / "KvLog.dll",
                fs::copy_options::overwrite_existing);
  CScannerLog log;
  ASSERT_TRUE(log.Bind(scannertest::kProgramFolder));
  ASSERT_EQ(log.Clear(), 1);
  EXPECT_TRUE(fs::exists(ProgramDir() / "KVS.Log"));

  EXPECT_TRUE(log.WriteLimited(u"%s%s%n 100%"));
  LogEntry entry{};
  ASSERT_EQ(log.Read(0, &entry), 1);
  EXPECT_STREQ(entry.event, "%s%s%n 100%");

  log.SetLimit(log.GetSize() + 1);  // one more entry fits under the limit
  EXPECT_TRUE(log.WriteLimited(kLogScanStart.Default()));
  const int size = log.GetSize();
  EXPECT_GT(size, log.Limit());  // the size test runs before the write
  EXPECT_FALSE(log.WriteLimited(kLogScanStopped.Default()));
  EXPECT_EQ(log.GetCount(), 2);
  EXPECT_EQ(log.GetSize(), size);
  ASSERT_EQ(log.Read(1, &entry), 1);
  EXPECT_EQ(handset::AnsiToWide(entry.event), kLogScanStart.Default());

  EXPECT_EQ(log.Clear(), 1);
  EXPECT_EQ(log.GetCount(), 0);
  EXPECT_EQ(fs::file_size(ProgramDir() / "KVS.Log"), 0u);
}

}  // namespace
