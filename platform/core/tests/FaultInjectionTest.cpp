// Fault plans and the fault loop of the tests: which calls fail, what a pause and a reset
// do to a plan, and that the loop proves something only when its body meets its plan.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "FaultLoop.h"
#include "handset/FaultInjection.h"

namespace {

using handset::faults::HostCall;
namespace faults = handset::faults;

class FaultInjection : public ::testing::Test {
 protected:
  void TearDown() override { faults::Reset(); }
};

TEST_F(FaultInjection, APlanFailsTheChosenCallsOfItsKindAndAPauseKeepsItWaiting) {
  faults::FailAfter(HostCall::kFileWrite, 1, 2);
  std::vector<bool> failed;
  failed.push_back(faults::ShouldFail(HostCall::kFileWrite));
  {
    faults::Pause sound;
    for (int i = 0; i < 3; ++i) failed.push_back(faults::ShouldFail(HostCall::kFileWrite));
  }
  EXPECT_FALSE(faults::ShouldFail(HostCall::kFileOpen));  // another kind is not planned
  for (int i = 0; i < 3; ++i) failed.push_back(faults::ShouldFail(HostCall::kFileWrite));
  EXPECT_EQ(failed, (std::vector<bool>{false, false, false, false, true, true, false}));
  EXPECT_EQ(faults::InjectedFailures(), 2u);

  // A reset clears the plan and the count since the last reset, not the count since start.
  const uint32_t sinceStart = faults::InjectedFailuresSinceStart(HostCall::kFileWrite);
  faults::Reset();
  EXPECT_EQ(faults::InjectedFailures(), 0u);
  EXPECT_FALSE(faults::ShouldFail(HostCall::kFileWrite));
  EXPECT_EQ(faults::InjectedFailuresSinceStart(HostCall::kFileWrite), sinceStart);
}

TEST_F(FaultInjection, TheLoopFailsEachCallInTurnAndCountsThemWhateverTheBodyResets) {
  std::vector<std::vector<bool>> runs;
  const uint32_t count = handset::testing::FailEachCallInTurn(HostCall::kRegistryWrite, [&](uint32_t) {
    std::vector<bool> calls;
    for (int i = 0; i < 3; ++i) calls.push_back(faults::ShouldFail(HostCall::kRegistryWrite));
    faults::Reset();  // clears the plan, but not what the loop counts
    runs.push_back(calls);
  });
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(runs, (std::vector<std::vector<bool>>{
                      {true, false, false}, {false, true, false}, {false, false, true}, {false, false, false}}));
}

TEST_F(FaultInjection, TheLoopFailsATestWhoseBodyNeverMeetsItsPlan) {
  EXPECT_NONFATAL_FAILURE(
      (void)handset::testing::FailEachCallInTurn(HostCall::kFileClose,
                                                 [](uint32_t) { (void)faults::ShouldFail(HostCall::kFileWrite); }),
      "no run met a failing file close");
  // A body with more calls than the loop's limit never reaches its sound run.
  auto manyOpens = [](uint32_t) {
    for (int i = 0; i < 10; ++i) (void)faults::ShouldFail(HostCall::kFileOpen);
  };
  EXPECT_NONFATAL_FAILURE((void)handset::testing::FailEachCallInTurn(HostCall::kFileOpen, manyOpens, 5),
                          "still met failing file open calls after 5 runs");
}

}  // namespace
