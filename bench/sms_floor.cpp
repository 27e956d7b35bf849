// The floor of bench/sms-bench.sh: storing one text message in the inbox in one process,
// without a rule client, timed per message; prints p50 and p99.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FloorTimes.h"
#include "handset/Device.h"
#include "handset/internal/StoreNavigation.h"
#include "handset/internal/StoreObjects.h"
#include "handset/CommandLine.h"

namespace {

// Both limits are 2 because main reads operands 0 and 1 without checking how many there are.
constexpr handset::CommandSyntax kSyntax = {
    .name = "sms_floor",
    .synopsis = "DEVICE MESSAGES",
    .summary = "Stores MESSAGES text messages in the inbox of the device folder DEVICE in one\n"
               "process, the floor of bench/sms-bench.sh; prints the 50th and 99th percentile.",
    .options = {},
    .minOperands = 2,
    .maxOperands = 2,
};

}  // namespace

int main(int argc, char** argv) {
  using namespace handset;
  CommandLineArguments args = ParseCommandLine(kSyntax, argc, argv);
  if (args.exitStatus) return *args.exitStatus;
  // The limit keeps the cast to int below lossless; 0 is refused, so the percentiles have at least
  // one sample.
  const auto counted = ParseCount(args.operands[1], 1000000);
  if (!counted || *counted == 0) return CommandLineError(kSyntax, "MESSAGES is a number from 1 to 1000000");
  Device::Use(args.operands[0]);
  int count = static_cast<int>(*counted);
  mapi::Ref<mapi::Session> session;
  mapi::Ref<mapi::MsgStore> store;
  mapi::Ref<mapi::Folder> inbox;
  // Each step needs the object the one before it opened, and || stops at the first failure. All of
  // it is done once, ahead of the loop, so no sample includes the logon or the opening of the
  // inbox.
  if (com::Failed(mapi::LogonEx(0, nullptr, nullptr, 0, session.put())) ||
      com::Failed(mapi::OpenStoreByName(session.get(), u"SMS", store)) ||
      com::Failed(mapi::OpenStandardFolder(store.get(), mapi::kPrInboxEntryId, inbox))) {
    std::fprintf(stderr, "sms_floor: the store does not open\n");
    return 1;
  }
  std::vector<double> times;
  // Each round adds a message and nothing here deletes it, so repeated runs on one device keep
  // adding to its inbox.
  for (int i = 0; i < count; ++i) {
    auto start = std::chrono::steady_clock::now();
    mapi::Ref<mapi::Message> m;
    mapi::PropValue p[2]{};
    p[0].tag = mapi::kPrSenderEmailAddress;
    // The cast only fits the literal to a non-const field; the text must not be written through
    // it.
    p[0].value.text = const_cast<char16_t*>(u"13800000000");
    p[1].tag = mapi::kPrBody;
    p[1].value.text = const_cast<char16_t*>(u"floor");
    // Creating, filling and saving are all inside the timed part. A failure in any of them ends
    // the program with status 1 and no percentiles.
    if (com::Failed(inbox->CreateMessage(nullptr, 0, m.put())) || com::Failed(m->SetProps(2, p)) ||
        com::Failed(m->SaveChanges(0)))
      return 1;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  PrintFloorPercentiles(times, 2);
  return 0;
}
