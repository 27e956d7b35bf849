// The shell's watch over the service host, with real service hosts on a test device and
// time points of the test's own choosing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceHostWatch.h"
#include "TempDevice.h"
#include "handset/Process.h"

namespace handset::shell {
namespace {

using namespace std::chrono_literals;

class ServiceHostWatchTest : public testing::DeviceTest {
 protected:
  // Ends the watched host with `code` and waits until it has gone.
  void End(ProcessId pid, uint32_t code) {
    auto process = ProcessHandle::Open(pid);
    ASSERT_NE(process, nullptr);
    ASSERT_TRUE(process->Terminate(code));
    ASSERT_EQ(process->Wait(10000), kWaitObject0);
  }
  // Checks at `now`; a host it starts ends with the device.
  void Check(ServiceHostWatch::Clock::time_point now) {
    const ProcessId before = watch_.Watched();
    watch_.Check(now);
    if (watch_.Watched() != 0 && watch_.Watched() != before) device_->EndWithDevice(watch_.Watched());
  }
  size_t Count(const std::string& part) const {
    size_t n = 0;
    for (const std::string& line : log_) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  std::vector<std::string> log_;
  ServiceHostWatch watch_{[this](const std::string& line) { log_.push_back(line); }};
};

TEST_F(ServiceHostWatchTest, AHostThatEndsWithoutAStopIsStartedAgainAFewTimesAMinute) {
  const auto t = ServiceHostWatch::Clock::now();
  Check(t);
  EXPECT_EQ(watch_.Watched(), 0u) << "the boot starts the first host, not the watch";
  auto first = Start(u"\\Windows\\services.exe", u"");
  ASSERT_TRUE(first);
  Check(t);
  ASSERT_EQ(watch_.Watched(), *first);

  // Killed (the code a kill records, or none at all): started again, each time.
  ProcessId watched = *first;
  for (size_t i = 0; i < ServiceHostWatch::kMaxStarts; ++i) {
    End(watched, 1);
    Check(t + std::chrono::seconds(i));
    ASSERT_NE(watch_.Watched(), 0u) << i;
    EXPECT_NE(watch_.Watched(), watched) << i;
    watched = watch_.Watched();
  }
  EXPECT_EQ(Count("ended without a stop (exit code 1)"), ServiceHostWatch::kMaxStarts);
  EXPECT_EQ(Count("started the service host again"), ServiceHostWatch::kMaxStarts);

  // One more within the minute waits, saying so once, until the minute since the first
  // start has passed.
  End(watched, 1);
  Check(t + 10s);
  Check(t + 20s);
  EXPECT_EQ(watch_.Watched(), 0u);
  EXPECT_EQ(Count("the next start waits"), 1u);
  Check(t + ServiceHostWatch::kWindow);
  ASSERT_NE(watch_.Watched(), 0u);
  EXPECT_EQ(Count("started the service host again"), ServiceHostWatch::kMaxStarts + 1);

  // Asked to stop, a host ends with 0: it stays ended.
  End(watch_.Watched(), 0);
  const size_t lines = log_.size();
  Check(t + 10min);
  Check(t + 20min);
  EXPECT_EQ(watch_.Watched(), 0u);
  EXPECT_EQ(log_.size(), lines);
}

}  // namespace
}  // namespace handset::shell
