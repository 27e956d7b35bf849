// The service's build of the engine never scans running programs.
#include <gtest/gtest.h>

#include "CCallback.h"
#include "EngineTestSupport.h"
#include "IChosenItems.h"
#include "ScanContext.h"
#include "ScanJob.h"
#include "ScanRecord.h"
#include "ScanStats.h"
#include "RecordingSink.h"
#include "TempDevice.h"
#include "handset/Messages.h"
#include "handset/Process.h"

using namespace enginetest;

namespace {

// Starts a real device process from a program whose bytes are also in the signature database, runs
// a scan with nothing chosen, and expects no record, a scanned count of zero and a process that is
// still running. The program, the database and the process are all in place before the job starts.
// The chooser has no items, so the folder walk has no work and a record could only come from the
// running process.
class NoItems : public IChosenItems {
 public:
  ItemId Root() override { return 0; }
  std::vector<Item> Children(ItemId) override { return {}; }
};

TEST(ServiceBuildTest, RunningProgramsAreNotScanned) {
  handset::testing::TempDevice device("servicebuild");
  ASSERT_TRUE(device.Made());
  const fs::path root = device.Root();
  std::vector<uint8_t> program;
  {
    std::ifstream in(fs::path(HANDSET_BIN_DIR) / "fixture" / "ProcTest.exe", std::ios::binary);
    program.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(program.empty());
  WriteBytes(root / "store" / "Program Files" / "Evil" / "evil.exe", program);
  fs::permissions(root / "store" / "Program Files" / "Evil" / "evil.exe", fs::perms::owner_all, fs::perm_options::add);
  kvsig::DatabaseBuilder builder;
  std::string error;
  // The sample is the very program that runs, so a zero count below cannot be put down to a
  // program the database does not know.
  ASSERT_TRUE(builder.AddSample("Trojan.Mobile.x", program, &error)) << error;
  WriteDb(root / "store" / "Program Files" / "Tarvel", builder);
  handset::EnsureMessageQueue();
  std::optional<handset::ProcessId> pid = handset::CreateProcess(u"\\Program Files\\Evil\\evil.exe", u"sleep");
  ASSERT_TRUE(pid.has_value());

  handset::testing::RecordingSink sink;
  ScanStats stats;
  ScanContext context;
  context.sink = &sink;
  context.stats = &stats;
  NoItems items;
  {
    // The job's scope ends before the checks, while the sink, stats, context and items it was
    // given still exist.
    ScanJob job;
    job.SetContext(&context);
    job.SetOwnerThread(handset::CurrentThreadId());
    job.SetDatabaseFolder(u"\\Program Files\\Tarvel\\");
    job.SetChosenItems(&items);
    ASSERT_TRUE(job.Start());
    ASSERT_EQ(job.WaitForThread(30000), handset::kWaitObject0);
    EXPECT_TRUE(job.IsStopped());  // finished, with nothing to scan
  }
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_EQ(stats.scanned, 0);
  auto process = handset::ProcessHandle::Open(*pid);
  ASSERT_TRUE(process);
  EXPECT_EQ(process->Wait(0), handset::kWaitTimeout);  // still running
  // Ended and waited for here, before `device`, which is declared first and so destroyed last.
  process->Terminate(0);
  process->Wait(30000);
}

}  // namespace
